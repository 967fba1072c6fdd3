/*
 * Drives the hotkey poller through the main window on the fakes and reads off the desktop's log
 * what was pasted. A key pressed on FakeDesktop is found at a tick of Timer2; the slot's text then
 * goes to the clipboard, ^v follows, and ^{ENTER} if the slot's box is ticked. If another slot is
 * due, it waits until the paste is fetched or a bound passes. Calling tick() leaves the clock
 * alone, advance runs single-shot timers but no ticks, runFor runs both, and stall moves the clock
 * while nothing runs.
 */
#include "fixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tail {
namespace {

class HotkeyPollerTest : public ::testing::Test, public MainWindowFixture {};

// The key picks the slot, and option is the value of its check box: 0 off, 1 on, 2 greyed. An
// empty expected log means that neither the clipboard was set nor a key sent.
struct SingleSlotCase {
    const char* name;
    HotKey key;
    std::string text;
    int option;
    Log expected;
};

class SingleSlot : public ::testing::TestWithParam<SingleSlotCase>, public MainWindowFixture {};

TEST_P(SingleSlot, OneTapPastesThatSlot) {
    const auto& c = GetParam();
    // Fills the slots with different texts, so that a paste from the wrong one shows in the log.
    for (const auto& slot : kTailSlots)
        win->setText(slot.text, "slot " + std::to_string(slot.number));
    // F8, F9 and F10 give 0, 1 and 2, which needs the keys to be numbered in the order of the
    // slots.
    const auto& slot = kTailSlots[static_cast<int>(c.key) - static_cast<int>(HotKey::F8)];
    win->setText(slot.text, c.text);
    win->setValue(slot.check, c.option);
    desktop.tap(c.key);
    tick();
    EXPECT_EQ(desktop.log, c.expected);
    EXPECT_FALSE(desktop.fetchArmed()) << "a single slot needs no wait";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleSlot,
    ::testing::Values(
        SingleSlotCase{"OptionOff", HotKey::F8, "abc", 0, {"clipboard 'abc'", "send ^v"}},
        SingleSlotCase{
            "OptionOn", HotKey::F9, "签名", 1, {"clipboard '签名'", "send ^v", "send ^{ENTER}"}},
        SingleSlotCase{"GreyedOptionIsOff", HotKey::F10, "x", 2, {"clipboard 'x'", "send ^v"}},
        SingleSlotCase{
            "LineEndAloneIsNotEmpty", HotKey::F8, "\r\n", 0, {"clipboard '\r\n'", "send ^v"}},
        SingleSlotCase{"MultiLineKeptWhole",
                       HotKey::F10,
                       "一\r\n二\r\n",
                       1,
                       {"clipboard '一\r\n二\r\n'", "send ^v", "send ^{ENTER}"}},
        SingleSlotCase{"EmptySlotDoesNothing", HotKey::F9, "", 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotkeyPollerTest, IdleTickOnlyQueriesTheThreeKeys) {
    win->setText("Text1", "abc");
    tick();
    EXPECT_EQ(desktop.keyQueries, 3);
    EXPECT_TRUE(desktop.log.empty());
}

TEST_F(HotkeyPollerTest, EmptySlotKeepsTheClipboard) {
    desktop.clipboard = "before";
    desktop.tap(HotKey::F8);
    tick();
    EXPECT_EQ(desktop.clipboard, "before");
}

TEST_F(HotkeyPollerTest, HeldKeyFiresAtEveryTick) {
    win->setText("Text2", "t");
    win->setValue("Check2", 1);
    // A held key is reported at each reading until its release, so three ticks give three full
    // pastes and the fourth none. Only one slot is due each time, so no tick has to wait.
    desktop.hold(HotKey::F9);
    for (int i = 0; i < 3; ++i)
        tick();
    desktop.release(HotKey::F9);
    tick();
    Log once{"clipboard 't'", "send ^v", "send ^{ENTER}"};
    Log thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(desktop.log, thrice);
}

// The timer ticks every 500 ms. A tick that comes late, the program held up, pastes
// only the keys still held: a press let go long before may have been meant for a
// window other than the one that has the focus now.
TEST(HotkeyPollerLateTick, PastesOnlyKeysStillHeld) {
    // The two middle cases lie 1 ms apart, on either side of the bound: a gap of exactly
    // kLateTickMs still counts as on time.
    struct Case {
        const char* name;
        int gapMs; // since the tick before
        bool held;
        bool pasted;
    } cases[] = {
        {"TapAtATickOnTime", 500, false, true},
        {"TapAtTheLatestTickStillOnTime", HotkeyPoller::kLateTickMs, false, true},
        {"TapAtALateTick", HotkeyPoller::kLateTickMs + 1, false, false},
        {"HeldAtALateTick", HotkeyPoller::kLateTickMs + 1, true, true},
    };
    for (const auto& c : cases) {
        MainWindowFixture f;
        f.win->setText("Text1", "one");
        f.win->setValue("Check1", 1);
        // A key pressed (slot 2's, empty: nothing pastes) keeps the timer running past
        // this tick; a program with nothing to do would stop it.
        f.desktop.tap(HotKey::F9);
        f.tick();
        // The stall moves the clock without running the timer, so the call of tick() below is the
        // first one after the gap.
        f.windows.stall(c.gapMs);
        c.held ? f.desktop.hold(HotKey::F8) : f.desktop.tap(HotKey::F8);
        f.tick();
        const Log expected = c.pasted ? Log{"clipboard 'one'", "send ^v", "send ^{ENTER}"} : Log{};
        EXPECT_EQ(f.desktop.log, expected) << c.name;
        // Seen once: the next tick, on time, has nothing more to paste.
        f.desktop.release(HotKey::F8);
        f.windows.advance(500);
        f.tick();
        EXPECT_EQ(f.desktop.log, expected) << c.name;
    }
}

TEST_F(HotkeyPollerTest, ALateTickDuringAWaitMakesTheNextReadingLate) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    win->setText("Text3", "three");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    tick(); // pastes "one" and waits for it to be fetched before "two"
    windows.stall(HotkeyPoller::kLateTickMs + 1);
    desktop.tap(HotKey::F10);
    tick();             // late, amid the wait: the keys stay unread
    windows.advance(0); // the wait's overdue end: "two", pressed in time, follows
    windows.advance(500);
    tick(); // reads F10, pressed while the program was held up
    // "three" is missing although the last gap was only 500 ms: the late tick could not read the
    // keys, so its lateness carries over to the next reading, and F10 is no longer held there.
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "clipboard 'two'", "send ^v"}));
}

// While no key is down and none was pressed since the last tick, the program asks
// for no tick at all: its timer stops and no single-shot is left pending.
TEST_F(HotkeyPollerTest, AnIdleProgramAsksForNoTick) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    // The steps follow one another on one clock, whose reading in ms stands in brackets. Ticks
    // fall on multiples of 500 from the load, so F8 pressed at 5600 is read at 6000, and F9 held
    // from 6500 to 8100 is read at 7000, 7500 and 8000.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool timerRuns;
        std::size_t pending; // single-shot timers
    } steps[] = {
        {"the load", [] {}, true, 0},
        {"the first tick finds nothing (500)", [&] { windows.runFor(500); }, false, 0},
        {"five seconds on", [&] { windows.runFor(5100); }, false, 0},
        {"F8 pressed (5600): a wake-up for 6000", [&] { desktop.tap(HotKey::F8); }, false, 1},
        {"pressed again: still one", [&] { desktop.tap(HotKey::F8); }, false, 1},
        {"the wake-up pastes and the timer runs again", [&] { windows.runFor(400); }, true, 0},
        {"its next tick finds nothing (6500)", [&] { windows.runFor(500); }, false, 0},
        {"F9 held over three ticks (7000 to 8000)",
         [&] {
             desktop.hold(HotKey::F9);
             windows.runFor(1600);
         },
         true, 0},
        {"let go: the next tick finds nothing (8500)",
         [&] {
             desktop.release(HotKey::F9);
             windows.runFor(400);
         },
         false, 0},
        {"F8 and F9 at 9000: the second waits for the first's fetch",
         [&] {
             desktop.tap(HotKey::F8);
             desktop.tap(HotKey::F9);
             windows.runFor(500);
         },
         true, 1},
        {"fetched: the wait's bound is still pending", [&] { desktop.fetchPaste(); }, true, 1},
        {"the next tick finds nothing, the bound passes", [&] { windows.runFor(1000); }, false, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(win->timerRunning("Timer2"), step.timerRuns) << step.what;
        EXPECT_EQ(windows.pendingTimers(), step.pending) << step.what;
    }
    const Log one{"clipboard 'one'", "send ^v"};
    const Log two{"clipboard 'two'", "send ^v"};
    // F8 was pressed twice before 6000 but pastes once, since a reading sees only that the key
    // went down. F9 then pastes three times, and the last pair comes with the fetch between.
    Log expected = one;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), two.begin(), two.end());
    expected.insert(expected.end(), one.begin(), one.end());
    expected.push_back("fetched");
    expected.insert(expected.end(), two.begin(), two.end());
    EXPECT_EQ(desktop.log, expected);
}

// A press while the program is idle is read at the next point of the grid that starts
// at the load, where the running timer would have read it: never earlier.
TEST(HotkeyPollerWakeUp, APressIsReadAtTheNextGridPoint) {
    // A press at 12345 is read at 12500, 25 steps of 500 from the load. A press at 500 comes after
    // that point's tick and waits for 1000, while one at 1000, where no tick ran, is read at once.
    struct Case {
        const char* name;
        int pressAt; // ms from the load; the tick at 500 found nothing
        int readAt;
        int fetchAt = -1; // the tick at 500 pasted F8 and waits for its fetch until then
    } cases[] = {
        {"JustAfterATick", 501, 1000},
        {"JustBeforeTheNext", 999, 1000},
        {"OnAGridPointNoTickRanAt", 1000, 1000},
        {"RightAfterTheTickThatStoppedAtThatPoint", 500, 1000},
        {"LongAfter", 12345, 12500},
        {"WhileAPasteOfThePreviousTickWaitsForItsFetch", 700, 1000, 800},
    };
    for (const Case& c : cases) {
        MainWindowFixture f;
        f.win->setText("Text1", "one");
        f.win->setText("Text2", "two");
        f.win->setText("Text3", "three");
        Log expected;
        if (c.fetchAt >= 0) {
            // Pressed before the clock starts, both are found by the tick at 500, which pastes the
            // first and holds back the second until the fetch at 800.
            f.desktop.tap(HotKey::F8);
            f.desktop.tap(HotKey::F9);
            expected = {"clipboard 'one'", "send ^v", "fetched", "clipboard 'two'", "send ^v"};
        }
        expected.insert(expected.end(), {"clipboard 'three'", "send ^v"});
        f.windows.runFor(c.pressAt); // what is due at pressAt runs before the press
        f.desktop.tap(HotKey::F10);
        if (c.fetchAt >= 0) {
            f.windows.runFor(c.fetchAt - c.pressAt);
            f.desktop.fetchPaste();
        }
        // What remains differs by case: 1 ms for the press at 999, 200 after the fetch at 800, and
        // 0 for the press on the grid point itself.
        const auto left = static_cast<int>(c.readAt - f.windows.monotonicMs());
        if (left > 0) {
            // Stopping 1 ms short shows that the key is not read too early; the last millisecond
            // brings the paste.
            f.windows.runFor(left - 1);
            EXPECT_NE(f.desktop.log, expected) << c.name << ": read before " << c.readAt;
            f.windows.runFor(1);
        } else {
            f.windows.runFor(0);
        }
        EXPECT_EQ(f.desktop.log, expected) << c.name << ": read at " << c.readAt;
    }
}

TEST(HotkeyPollerWakeUp, AKeyHeldPastesAtEveryGridPointWhileDown) {
    MainWindowFixture f;
    f.win->setText("Text1", "one");
    std::vector<long long> pastes;
    // Steps of 1 ms make the clock's reading the exact time of a paste, and clearing the log after
    // each keeps the pastes apart. The key goes down at 1234, so the first is at 1500; the release
    // at 2600 leaves 3000 with nothing to read.
    for (int t = 1; t <= 4000; ++t) {
        f.windows.runFor(1);
        if (t == 1234)
            f.desktop.hold(HotKey::F8);
        if (t == 2600)
            f.desktop.release(HotKey::F8);
        if (!f.desktop.log.empty()) {
            pastes.push_back(f.windows.monotonicMs());
            f.desktop.log.clear();
        }
    }
    EXPECT_EQ(pastes, (std::vector<long long>{1500, 2000, 2500}));
    EXPECT_FALSE(f.win->timerRunning("Timer2")) << "stopped at 3000";
}

// A wake-up that runs late, the program held up after the press, pastes only the
// keys still held, as a late tick of the running timer does; one on time after a
// long idle time is not late.
TEST(HotkeyPollerWakeUp, ALateWakeUpPastesOnlyKeysStillHeld) {
    // Lateness counts from the grid point before the one the wake-up is due at, here 500, which is
    // why the bound is 500 + kLateTickMs. Counted from the last tick that ran, a press after a
    // long idle time would seem late even when read on time.
    struct Case {
        const char* name;
        int runsAt; // the wake-up due at 1000, for a press at 600
        bool held;
        bool pasted;
    } cases[] = {
        {"TapOnTime", 1000, false, true},
        {"TapHeldUpToTheLatestStillOnTime", 500 + HotkeyPoller::kLateTickMs, false, true},
        {"TapHeldUpLonger", 500 + HotkeyPoller::kLateTickMs + 1, false, false},
        {"HeldHeldUpLonger", 500 + HotkeyPoller::kLateTickMs + 1, true, true},
    };
    for (const Case& c : cases) {
        MainWindowFixture f;
        f.win->setText("Text1", "one");
        f.windows.runFor(600); // the tick at 500 finds nothing
        c.held ? f.desktop.hold(HotKey::F8) : f.desktop.tap(HotKey::F8);
        f.windows.runFor(300);
        // The clock is at 900, with the wake-up still due at 1000. The stall takes it to runsAt
        // with nothing run, and runFor(0) then runs what is overdue.
        f.windows.stall(c.runsAt - 900);
        f.windows.runFor(0);
        const Log expected = c.pasted ? Log{"clipboard 'one'", "send ^v"} : Log{};
        EXPECT_EQ(f.desktop.log, expected) << c.name;
        f.desktop.release(HotKey::F8);
        f.windows.runFor(1000);
        EXPECT_EQ(f.desktop.log, expected) << c.name << ": seen once";
        EXPECT_FALSE(f.win->timerRunning("Timer2")) << c.name;
    }
}

// A desktop that cannot tell of every press (Windows without Raw Input) has the keys
// read at every tick.
TEST(HotkeyPollerWakeUp, ADesktopThatCannotTellOfPressesIsReadAtEveryTick) {
    TempFolder program;
    FakeDesktop desktop;
    // Set before the form is shown, which rules out MainWindowFixture: its constructor shows the
    // form.
    desktop.tellsPresses = false;
    desktop.folder = program.utf8();
    FakeWindowSystem windows;
    WebAddresses addresses;
    Form1 form{desktop, windows, addresses};
    ASSERT_TRUE(form.show(dataFolderOf(program.utf8())));
    FakeWindow* win = windows.find("Form1");
    win->setText("Text1", "one");
    desktop.log.clear();
    windows.runFor(5000);
    EXPECT_TRUE(win->timerRunning("Timer2"));
    // Ticks at 500, 1000 and so on to 5000, each asking for three keys.
    EXPECT_EQ(desktop.keyQueries, 10 * 3) << "ten ticks";
    desktop.tap(HotKey::F8);
    windows.runFor(500);
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, KeysPressedWhileIdleAreServedInSlotOrder) {
    win->setText("Text1", "one");
    win->setText("Text3", "three");
    windows.runFor(600);
    desktop.tap(HotKey::F10);
    windows.runFor(100);
    desktop.tap(HotKey::F8);
    // Both presses are read together at 1000. Slot 1 goes first although F10 was pressed first,
    // and slot 3 follows once the paste is fetched.
    windows.runFor(300);
    desktop.fetchPaste();
    EXPECT_EQ(desktop.log,
              (Log{"clipboard 'one'", "send ^v", "fetched", "clipboard 'three'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, ClosingTheWindowWithAWakeUpDueIsSafe) {
    win->setText("Text1", "one");
    windows.runFor(600);
    desktop.tap(HotKey::F8);
    // The wake-up for 1000 is still pending here. Neither it nor the later press may lead to a
    // paste, which the empty log shows.
    win->close();
    windows.runFor(1000);
    desktop.tap(HotKey::F8); // no program listens now
    windows.runFor(1000);
    EXPECT_TRUE(desktop.log.empty());
    EXPECT_EQ(windows.failure, "");
}

TEST_F(HotkeyPollerTest, EditCountsAtTheNextPress) {
    win->setText("Text1", "old");
    // Both edits come before the press, and only the text as it stands when the key is read is
    // pasted.
    win->setText("Text1", "new");
    win->setValue("Check1", 1);
    desktop.tap(HotKey::F8);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'new'", "send ^v", "send ^{ENTER}"}));
}

TEST_F(HotkeyPollerTest, LockedSlotPastesLikeAnUnlockedOne) {
    win->setText("Text3", "locked");
    // A locked slot is read-only and disabled; that bars editing, not reading.
    win->setReadOnly("Text3", true);
    win->setEnabled("Text3", false);
    desktop.tap(HotKey::F10);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'locked'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, ClipboardFailureSendsNoKeys) {
    win->setText("Text1", "abc");
    // After a failed write the clipboard does not hold the slot's text, and ^v would paste
    // something else into the user's window.
    desktop.clipboardFails = true;
    desktop.tap(HotKey::F8);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard failed"}));
}

TEST_F(HotkeyPollerTest, BusyClipboardIsTriedAgainByTimer) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    // The tick makes the first try and each retry delay one more, so the third succeeds. Slot 2
    // stays queued behind the retries, and still waits for the fetch of slot 1's paste.
    desktop.clipboardBusyTimes = 2;
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard busy"}));
    windows.advance(HotkeyPoller::kClipboardRetryMs);
    windows.advance(HotkeyPoller::kClipboardRetryMs);
    EXPECT_EQ(desktop.log, (Log{"clipboard busy", "clipboard busy", "clipboard 'one'", "send ^v"}));
    desktop.fetchPaste();
    EXPECT_EQ(desktop.log.back(), "send ^v");
    EXPECT_EQ(desktop.clipboard, "two");
}

TEST_F(HotkeyPollerTest, ClipboardBusyTooLongSkipsThatSlotOnly) {
    win->setText("Text1", "one");
    win->setText("Text3", "three");
    // The tries of slot 1 use up the busy answers, the first at the tick and the rest one by one
    // in the loop. The slot is then given up, and slot 3 follows within the same step as the last
    // try.
    desktop.clipboardBusyTimes = HotkeyPoller::kClipboardTries;
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F10);
    tick();
    for (int i = 1; i < HotkeyPoller::kClipboardTries; ++i)
        windows.advance(HotkeyPoller::kClipboardRetryMs);
    Log expected(HotkeyPoller::kClipboardTries, "clipboard busy");
    expected.insert(expected.end(), {"clipboard 'three'", "send ^v"});
    EXPECT_EQ(desktop.log, expected);
    EXPECT_FALSE(form.poller()->waiting());
}

TEST_F(HotkeyPollerTest, SecondSlotWaitsUntilTheFirstPasteIsFetched) {
    win->setText("Text1", "one");
    win->setText("Text3", "three");
    win->setValue("Check1", 1);
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F10);
    // The clipboard holds one text at a time: if "three" were put there before the target window
    // had read "one", it would be pasted in both places.
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "send ^{ENTER}"}));
    EXPECT_TRUE(form.poller()->waiting());

    desktop.fetchPaste();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "send ^{ENTER}", "fetched",
                                "clipboard 'three'", "send ^v"}));
    EXPECT_EQ(desktop.clipboard, "three");
    EXPECT_FALSE(form.poller()->waiting());

    windows.advance(HotkeyPoller::kFetchWaitMs); // the timeout of a finished wait is ignored
    EXPECT_EQ(desktop.log.size(), 6u);
}

TEST_F(HotkeyPollerTest, UnfetchedPasteGivesWayAfterTheBound) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    win->setText("Text3", "three");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    desktop.tap(HotKey::F10);
    tick();
    // One millisecond short of the bound nothing more is sent; at the bound slot 2 goes ahead
    // without a fetch. Its own paste is then fetched, which lets slot 3 follow at once.
    windows.advance(HotkeyPoller::kFetchWaitMs - 1);
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v"}));
    windows.advance(1);
    desktop.fetchPaste();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "clipboard 'two'", "send ^v",
                                "fetched", "clipboard 'three'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, NoWaitWhenTheLaterSlotsAreEmpty) {
    win->setText("Text1", "one");
    desktop.tap(HotKey::F8);
    // F9 is pressed too, but its empty slot has nothing to paste, so the poller looks past it and
    // ends instead of waiting.
    desktop.tap(HotKey::F9);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v"}));
    EXPECT_FALSE(form.poller()->waiting());
}

TEST_F(HotkeyPollerTest, TicksDuringAWaitLeaveTheKeysForLater) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    tick();
    const int queries = desktop.keyQueries;
    // Pressed during the wait, F8 must not be lost: the desktop keeps the press until it is read,
    // and the first tick after the wait pastes slot 1 again.
    desktop.tap(HotKey::F8);
    tick();
    EXPECT_EQ(desktop.keyQueries, queries) << "no key read while waiting";
    desktop.fetchPaste();
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "fetched", "clipboard 'two'",
                                "send ^v", "clipboard 'one'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, ClosingTheWindowDuringAWaitIsSafe) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    tick();
    // Closing has to end the wait for the fetch and make the bound harmless, or "two" would still
    // be pasted for a window that is gone.
    win->close();
    EXPECT_FALSE(desktop.fetchArmed());
    windows.advance(HotkeyPoller::kFetchWaitMs);
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v"}));
}

// F10, the menu key of most programs, is taken from them while slot 3 holds text.
TEST_F(HotkeyPollerTest, F10IsTakenWhileSlot3HoldsText) {
    // The steps build on one another, and F10 is taken or given back only when slot 3 changes
    // between empty and filled, or at the close. So a second text in a row adds no call, and the
    // paste-in of an empty clipboard, which empties the slot, gives the key back.
    struct Step {
        const char* what;
        std::function<void()> act;
        Log takes; // the calls the step adds
    } steps[] = {
        {"an empty slot 3 at the load", [] {}, {}},
        {"typing into slot 3", [&] { win->type("Text3", "ab"); }, {"take F10"}},
        {"other slots' changes",
         [&] {
             win->type("Text1", "x");
             win->setText("Text2", "y");
         },
         {}},
        {"ticks, F10 pressed",
         [&] {
             desktop.tap(HotKey::F10);
             tick();
             tick();
         },
         {}},
        {"deleting the last character", [&] { win->type("Text3", "\b\b"); }, {"give back F10"}},
        {"paste-in",
         [&] {
             desktop.clipboard = "粘贴的尾巴";
             win->click("Command10");
         },
         {"take F10"}},
        {"setText with text again", [&] { win->setText("Text3", "另一条"); }, {}},
        {"paste-in of a clipboard without text",
         [&] {
             desktop.clipboard = "";
             win->click("Command10");
         },
         {"give back F10"}},
        {"a line end alone is a text", [&] { win->setText("Text3", "\r\n"); }, {"take F10"}},
        {"closing the window", [&] { win->close(); }, {"give back F10"}},
    };
    Log expected;
    for (const Step& step : steps) {
        step.act();
        expected.insert(expected.end(), step.takes.begin(), step.takes.end());
        EXPECT_EQ(desktop.takes, expected) << step.what;
    }
    EXPECT_EQ(desktop.log, (Log{"clipboard 'ab'", "send ^v"})) << "a taken F10 still pastes";
    EXPECT_TRUE(desktop.notes.empty());
}

TEST(HotkeyPollerLoad, F10IsTakenAtTheLoadWhenSlot3HoldsText) {
    // One line end at the end of the file is dropped at the load. "\r\n" thus gives an empty slot,
    // while "\r\n\r\n" leaves "\r\n", which counts as text.
    struct Case {
        const char* file; // xinglu3.txt
        Log takes;
    } cases[] = {
        {"", {}},
        {"\r\n", {}}, // the line end a save leaves after an empty slot
        {"tail\r\n", {"take F10"}},
        {"\r\n\r\n", {"take F10"}},
    };
    for (const Case& c : cases) {
        TempFolder program;
        const std::string data = dataFolderOf(program.utf8());
        std::filesystem::create_directory(program.path / "brisvan");
        writeBytes(std::filesystem::u8path(tailFilePath(data, 3)), c.file);
        FakeDesktop desktop;
        FakeWindowSystem windows;
        WebAddresses addresses;
        Form1 form{desktop, windows, addresses};
        desktop.folder = program.utf8();
        ASSERT_TRUE(form.show(data));
        EXPECT_EQ(desktop.takes, c.takes) << c.file;
    }
}

TEST_F(HotkeyPollerTest, F10HeldByAnotherProgramIsWatchedAndNotedOnce) {
    desktop.keysHeldElsewhere = true;
    // Typing "ab" changes the text twice and "again" is the third change with text, hence three
    // refusals. Emptying the slot in between gives nothing back, as nothing was taken.
    win->type("Text3", "ab");
    win->setText("Text3", "");
    win->setText("Text3", "again");
    EXPECT_EQ(desktop.takes, (Log{"take F10 refused", "take F10 refused", "take F10 refused"}))
        << "each change with text tries again";
    ASSERT_EQ(desktop.notes.size(), 1u);
    EXPECT_NE(desktop.notes[0].find("F10"), std::string::npos) << desktop.notes[0];
    desktop.tap(HotKey::F10);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'again'", "send ^v"})) << "still pasted";
    // Once the other program has let go, the next change takes it; the close gives
    // back only what was taken.
    desktop.keysHeldElsewhere = false;
    win->type("Text3", "!");
    win->close();
    EXPECT_EQ(desktop.takes, (Log{"take F10 refused", "take F10 refused", "take F10 refused",
                                  "take F10", "give back F10"}));
    EXPECT_EQ(desktop.notes.size(), 1u);
}

} // namespace
} // namespace tail
