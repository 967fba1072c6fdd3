#include "app_title.h"
#include "fixture.h"
#include "slots/busy_clipboard.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tail {
namespace {

class HotkeyPollerTest : public ::testing::Test, public MainWindowFixture {};

const Log kOne{"clipboard 'one'", "send ^v"};

Log repeated(const Log& once, int times) {
    Log all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), once.begin(), once.end());
    return all;
}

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

TEST_P(SingleSlot, OnePressPastesThatSlot) {
    const auto& c = GetParam();
    for (const auto& slot : kTailSlots)
        win->setText(slot.text, "slot " + std::to_string(slot.number));
    const auto& slot = kTailSlots[static_cast<int>(c.key) - static_cast<int>(HotKey::F8)];
    win->setText(slot.text, c.text);
    win->setValue(slot.check, c.option);
    desktop.tap(c.key);
    serve();
    if (desktop.fetchArmed())
        desktop.fetchPaste();
    windows.advance(HotkeyPoller::kTakeInMs);
    EXPECT_EQ(desktop.log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleSlot,
    ::testing::Values(
        SingleSlotCase{
            "OptionOff", HotKey::F8, "abc", 0, {"clipboard 'abc'", "send ^v", "fetched"}},
        SingleSlotCase{"OptionOn",
                       HotKey::F9,
                       "签名",
                       1,
                       {"clipboard '签名'", "send ^v", "fetched", "send ^{ENTER}"}},
        SingleSlotCase{
            "GreyedOptionIsOff", HotKey::F10, "x", 2, {"clipboard 'x'", "send ^v", "fetched"}},
        SingleSlotCase{"LineEndAloneIsNotEmpty",
                       HotKey::F8,
                       "\r\n",
                       0,
                       {"clipboard '\r\n'", "send ^v", "fetched"}},
        SingleSlotCase{"MultiLineKeptWhole",
                       HotKey::F10,
                       "一\r\n二\r\n",
                       1,
                       {"clipboard '一\r\n二\r\n'", "send ^v", "fetched", "send ^{ENTER}"}},
        SingleSlotCase{"EmptySlotDoesNothing", HotKey::F9, "", 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A press is served when the desktop tells of it, whenever that is: the form's timer
// plays no part, and while no key is down nothing is due at all.
TEST_F(HotkeyPollerTest, APressIsServedAtOnceAndAnIdleProgramAsksForNothing) {
    win->setText("Text1", "one");
    struct Step {
        const char* what;
        std::function<void()> act;
        Log log;
        std::size_t pending; // single-shot timers
    } steps[] = {
        {"the load", [] {}, {}, 0},
        {"five seconds idle", [&] { windows.runFor(5000); }, {}, 0},
        {"F8 at 5123: pasted a chord's moment later; a look at the key is due at 5623, the "
         "paste's fetch by 6128",
         [&] {
             windows.runFor(123);
             desktop.tap(HotKey::F8);
             serve();
         },
         kOne, 2},
        {"the look finds the key let go", [&] { windows.runFor(500); }, kOne, 1},
        {"the fetch's bound passes; the timer's ticks would not paste it again",
         [&] {
             tick();
             windows.runFor(2000);
         },
         kOne, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(desktop.log, step.log) << step.what;
        EXPECT_FALSE(win->timerRunning("Timer2")) << step.what;
        EXPECT_EQ(windows.pendingTimers(), step.pending) << step.what;
    }
}

TEST(HotkeyPollerHeldKey, PastesEveryIntervalFromItsPressWhileDown) {
    MainWindowFixture f;
    f.win->setText("Text1", "one");
    f.win->setValue("Check1", 1);
    std::vector<long long> pastes;
    for (int t = 1; t <= 4000; ++t) {
        const auto before = std::count(f.desktop.log.begin(), f.desktop.log.end(), "send ^v");
        f.windows.runFor(1);
        if (t == 1234)
            f.desktop.hold(HotKey::F8);
        if (t == 2600)
            f.desktop.release(HotKey::F8);
        f.windows.advance(0);
        if (std::count(f.desktop.log.begin(), f.desktop.log.end(), "send ^v") > before)
            pastes.push_back(f.windows.monotonicMs());
        if (f.desktop.fetchArmed())
            f.desktop.fetchPaste();
    }
    // Each a chord's moment after its point: 500 ms apart from the press.
    constexpr int c = HotkeyPoller::kChordMs;
    EXPECT_EQ(pastes, (std::vector<long long>{1234 + c, 1734 + c, 2234 + c}));
    EXPECT_EQ(f.desktop.log,
              repeated({"clipboard 'one'", "send ^v", "fetched", "send ^{ENTER}"}, 3))
        << "each paste posts its reply";
    EXPECT_EQ(f.windows.pendingTimers(), 0u);
}

// A press the program hears of long after it was made (it was stopped, or the machine
// slept) pastes only while the key is still held: the user may have moved on to
// another window meanwhile.
TEST(HotkeyPollerLatePress, PastesOnlyAKeyStillHeld) {
    struct Case {
        const char* name;
        long long lateMs;
        bool held;
        bool pasted;
    } cases[] = {
        {"TapAMomentAgo", 40, false, true},
        {"TapAtTheLatestStillOnTime", HotkeyPoller::kLateMs, false, true},
        {"TapTooLongAgo", HotkeyPoller::kLateMs + 1, false, false},
        {"HeldSinceLongAgo", 60'000, true, true},
    };
    for (const auto& c : cases) {
        MainWindowFixture f;
        f.win->setText("Text1", "one");
        c.held ? f.desktop.hold(HotKey::F8, {.lateMs = c.lateMs})
               : f.desktop.tap(HotKey::F8, {.lateMs = c.lateMs});
        f.serve();
        EXPECT_EQ(f.desktop.log, c.pasted ? kOne : Log{}) << c.name;
        EXPECT_EQ(f.desktop.notes.size(), c.pasted ? 0u : 1u) << c.name << ": the log says why";
        f.desktop.release(HotKey::F8);
        f.windows.runFor(1000);
        EXPECT_EQ(f.desktop.log, c.pasted ? kOne : Log{}) << c.name << ": seen once";
    }
}

// The paste goes only into the window the key was pressed in: never a Ctrl+V, never
// a Ctrl+Enter into a window the user moved to before it was due.
TEST(HotkeyPollerFocus, NothingGoesIntoAWindowTheKeyWasNotPressedIn) {
    struct Case {
        const char* name;
        std::function<void(MainWindowFixture&)> act;
        Log expected;
    } cases[] = {
        {"FocusMovedBeforeThePasteWasDue",
         [](MainWindowFixture& f) {
             f.desktop.tap(HotKey::F8);
             f.desktop.focus = 2;
             f.serve();
         },
         {}},
        {"FocusMovedAndCameBack",
         [](MainWindowFixture& f) {
             f.desktop.tap(HotKey::F8);
             f.desktop.focus = 2;
             f.desktop.focus = 1;
             f.serve();
         },
         kOne},
        {"FocusMovedWhileAnEarlierSlotsPasteWasFetched",
         [](MainWindowFixture& f) {
             f.desktop.tap(HotKey::F8);
             f.desktop.tap(HotKey::F9);
             f.serve();
             f.desktop.focus = 2;
             f.desktop.fetchPaste();
         },
         {"clipboard 'one'", "send ^v", "fetched"}},
        {"FocusMovedWhileTheKeyWasHeld",
         [](MainWindowFixture& f) {
             f.desktop.hold(HotKey::F8);
             f.serve();
             f.desktop.focus = 2;
             f.windows.runFor(500);
         },
         kOne},
        {"FocusMovedBeforeTheReplyWasPosted",
         [](MainWindowFixture& f) {
             f.win->setValue("Check1", 1);
             f.desktop.tap(HotKey::F8);
             f.serve();
             f.desktop.fetchPaste();
             f.desktop.focus = 2;
             f.windows.advance(HotkeyPoller::kTakeInMs);
         },
         {"clipboard 'one'", "send ^v", "fetched"}},
    };
    for (const Case& c : cases) {
        MainWindowFixture f;
        f.win->setText("Text1", "one");
        f.win->setText("Text2", "two");
        c.act(f);
        EXPECT_EQ(f.desktop.log, c.expected) << c.name;
        EXPECT_EQ(f.desktop.notes.size(), c.name == std::string("FocusMovedAndCameBack") ? 0u : 1u)
            << c.name << ": the log says so";
        f.desktop.release(HotKey::F8);
        f.desktop.focus = 1;
        f.windows.runFor(2000);
        EXPECT_EQ(f.desktop.log, c.expected) << c.name << ": nothing later either";
    }
}

// Shift+F10 opens a context menu, Ctrl+F8 or Alt+F8 are an application's own keys: a
// paste then would also turn the injected Ctrl+V into another chord.
TEST_F(HotkeyPollerTest, AHotkeyWithAModifierIsLeftToTheApplication) {
    for (const HotKey key : {HotKey::F8, HotKey::F10}) {
        win->setText(key == HotKey::F8 ? "Text1" : "Text3", "tail");
        desktop.tap(key, {.modifier = true});
        desktop.hold(key, {.modifier = true});
        windows.runFor(1000);
        desktop.release(key);
    }
    EXPECT_TRUE(desktop.log.empty());
    EXPECT_EQ(windows.pendingTimers(), 0u);
    desktop.tap(HotKey::F8);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'tail'", "send ^v"})) << "the plain key still pastes";
}

// A rich editor takes a paste in a later step: Ctrl+Enter waits until the text was
// fetched and the editor had a moment for it.
TEST(HotkeyPollerReply, CtrlEnterComesOnceTheTextIsIn) {
    struct Case {
        const char* name;
        bool seesFetches;
        int fetchAt; // ms after the press; -1: never seen
        int postAt;
    } cases[] = {
        {"FetchedAtOnce", true, 0, HotkeyPoller::kTakeInMs},
        {"FetchedLate", true, 700, 700 + HotkeyPoller::kTakeInMs},
        {"NeverFetched", true, -1, HotkeyPoller::kFetchWaitMs + HotkeyPoller::kTakeInMs},
        {"ADesktopThatCannotSeeTheFetch", false, -1,
         HotkeyPoller::kPostWithoutFetchMs + HotkeyPoller::kTakeInMs},
    };
    for (const Case& c : cases) {
        MainWindowFixture f;
        f.desktop.seesFetches = c.seesFetches;
        f.win->setText("Text1", "one");
        f.win->setValue("Check1", 1);
        f.desktop.tap(HotKey::F8);
        f.serve();
        if (c.fetchAt >= 0) {
            f.windows.advance(c.fetchAt);
            f.desktop.fetchPaste();
        }
        f.windows.advance(c.postAt - 1 - std::max(c.fetchAt, 0));
        EXPECT_NE(f.desktop.log.back(), "send ^{ENTER}") << c.name << ": not before " << c.postAt;
        f.windows.advance(1);
        EXPECT_EQ(f.desktop.log.back(), "send ^{ENTER}") << c.name << ": at " << c.postAt;
    }
}

TEST_F(HotkeyPollerTest, KeysPressedTogetherAreServedInSlotOrder) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    win->setText("Text3", "three");
    desktop.tap(HotKey::F10);
    windows.advance(HotkeyPoller::kChordMs - 1); // a chord's keys go down a moment apart
    desktop.tap(HotKey::F8);
    serve();
    desktop.tap(HotKey::F9); // while slot 1's paste waits for its fetch
    serve();
    desktop.fetchPaste();
    desktop.fetchPaste();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "fetched", "clipboard 'two'",
                                "send ^v", "fetched", "clipboard 'three'", "send ^v"}));
}

// A paste's text stays on the clipboard until the target has read it: a press of
// another text that comes meanwhile, in a later turn of the event loop, waits for the
// read; the same text again (a key held) need not.
TEST(HotkeyPollerFetch, AnotherTextWaitsUntilTheLastPasteWasRead) {
    for (const std::string second : {"two", "one"}) {
        MainWindowFixture f;
        f.win->setText("Text1", "one");
        f.win->setText("Text2", second);
        f.desktop.tap(HotKey::F8);
        f.serve();
        f.desktop.tap(HotKey::F9);
        f.serve();
        const Log both{"clipboard 'one'", "send ^v", "clipboard '" + second + "'", "send ^v"};
        if (second == "one") {
            EXPECT_EQ(f.desktop.log, both);
            continue;
        }
        EXPECT_EQ(f.desktop.log, kOne);
        f.desktop.fetchPaste();
        EXPECT_EQ(f.desktop.log,
                  (Log{"clipboard 'one'", "send ^v", "fetched", "clipboard 'two'", "send ^v"}));
    }
}

TEST_F(HotkeyPollerTest, EmptySlotKeepsTheClipboard) {
    desktop.clipboard = "before";
    desktop.tap(HotKey::F8);
    serve();
    EXPECT_EQ(desktop.clipboard, "before");
}

TEST_F(HotkeyPollerTest, EditCountsAtTheNextPress) {
    win->setText("Text1", "old");
    win->setText("Text1", "new");
    desktop.tap(HotKey::F8);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'new'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, LockedSlotPastesLikeAnUnlockedOne) {
    win->setText("Text3", "locked");
    win->setReadOnly("Text3", true);
    win->setEnabled("Text3", false);
    desktop.tap(HotKey::F10);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'locked'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, ClipboardFailureSendsNoKeys) {
    win->setText("Text1", "abc");
    desktop.clipboardFails = true;
    desktop.tap(HotKey::F8);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard failed"}));
}

// Another program holds the clipboard open for a while (clipboard history, a remote
// desktop's clipboard process): the paste waits for it, on timers, for about a
// second, and then the user is told which program holds it.
TEST_F(HotkeyPollerTest, ABusyClipboardIsWaitedForASecondThenTheUserIsTold) {
    const std::string told = "notice [" + std::string(kAppTitle) +
                             "] 剪贴板被另一个程序（rdpclip.exe）占用着，一秒多都没有放开。"
                             "这次按键没有粘贴，请稍后再按一次。";
    const struct Case {
        int heldMs;
        Log log; // once the clipboard is free
    } cases[] = {
        {0, kOne},      {100, kOne},
        {300, kOne},    {kBusyClipboardWaitMs - kBusyClipboardRetryMs, kOne},
        {1500, {told}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("held for " + std::to_string(c.heldMs) + " ms");
        MainWindowFixture f;
        f.win->setText("Text1", "one");
        f.desktop.clipboardHeldBy = "rdpclip.exe";
        f.desktop.clipboardBusyTimes = c.heldMs > 0 ? 1'000'000 : 0;
        f.desktop.tap(HotKey::F8);
        f.serve();
        f.windows.advance(c.heldMs);
        f.desktop.clipboardBusyTimes = 0;
        f.windows.advance(kBusyClipboardRetryMs);
        std::erase(f.desktop.log, "clipboard busy");
        EXPECT_EQ(f.desktop.log, c.log);
        EXPECT_FALSE(f.form.poller()->waiting());
    }
}

TEST_F(HotkeyPollerTest, ASlotGivenUpForABusyClipboardHoldsUpOnlyItself) {
    win->setText("Text1", "one");
    win->setText("Text3", "three");
    desktop.clipboardBusyTimes = 1'000'000;
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F10);
    serve();
    windows.advance(kBusyClipboardWaitMs);
    desktop.clipboardBusyTimes = 0; // let go as F8 is given up
    windows.advance(kBusyClipboardRetryMs);
    std::erase(desktop.log, "clipboard busy");
    ASSERT_EQ(desktop.log.size(), 3u);
    EXPECT_TRUE(desktop.log[0].starts_with("notice ")) << desktop.log[0];
    EXPECT_EQ(desktop.log[0].find("（"), std::string::npos) << "a holder not named is not named";
    EXPECT_EQ(Log(desktop.log.begin() + 1, desktop.log.end()),
              (Log{"clipboard 'three'", "send ^v"}));
    // Told once: a second press given up the same way says nothing more.
    desktop.clipboardBusyTimes = 1'000'000;
    desktop.log.clear();
    desktop.tap(HotKey::F8);
    serve();
    windows.advance(2 * kBusyClipboardWaitMs);
    std::erase(desktop.log, "clipboard busy");
    EXPECT_EQ(desktop.log, Log{});
    EXPECT_EQ(std::count_if(desktop.notes.begin(), desktop.notes.end(),
                            [](const std::string& n) { return n.starts_with("F8 not pasted"); }),
              2);
}

// A window of a program that runs as administrator drops the program's keys unseen:
// the text goes on the clipboard for the user's own Ctrl+V, nothing is posted, and
// the user is told once why.
TEST_F(HotkeyPollerTest, IntoAProgramWithHigherRightsTheTextIsLeftOnTheClipboard) {
    win->setText("Text1", "one");
    win->setValue("Check1", 1);
    win->setText("Text2", "two");
    desktop.focusRunsAbove = true;
    desktop.tap(HotKey::F8);
    serve();
    windows.advance(HotkeyPoller::kFetchWaitMs + HotkeyPoller::kTakeInMs);
    ASSERT_EQ(desktop.log.size(), 3u);
    EXPECT_EQ(Log(desktop.log.begin(), desktop.log.begin() + 2),
              (Log{"clipboard 'one'", "send ^v refused"}));
    EXPECT_NE(desktop.log[2].find("管理员身份"), std::string::npos) << desktop.log[2];
    EXPECT_FALSE(form.poller()->waiting()) << "no wait for a fetch that cannot come";
    desktop.log.clear();
    desktop.tap(HotKey::F9);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'two'", "send ^v refused"})) << "told once";
    desktop.focusRunsAbove = false;
    desktop.tap(HotKey::F8);
    serve();
    EXPECT_EQ(Log(desktop.log.end() - 2, desktop.log.end()), kOne)
        << "the next paste needs no wait either";
    desktop.fetchPaste();
    windows.advance(HotkeyPoller::kTakeInMs);
    EXPECT_EQ(desktop.log.back(), "send ^{ENTER}") << "a window that takes keys gets them again";
}

TEST_F(HotkeyPollerTest, SecondSlotWaitsUntilTheFirstPasteIsFetched) {
    win->setText("Text1", "one");
    win->setText("Text3", "three");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F10);
    serve();
    EXPECT_EQ(desktop.log, kOne);
    EXPECT_TRUE(form.poller()->waiting());

    desktop.fetchPaste();
    EXPECT_EQ(desktop.log,
              (Log{"clipboard 'one'", "send ^v", "fetched", "clipboard 'three'", "send ^v"}));
    EXPECT_EQ(desktop.clipboard, "three");
    EXPECT_FALSE(form.poller()->waiting());

    windows.advance(HotkeyPoller::kFetchWaitMs); // the timeout of a finished wait is ignored
    EXPECT_EQ(desktop.log.size(), 5u);
}

// Where the desktop cannot see the fetch the bound alone ends the wait, a whole one:
// a shorter guess could replace the clipboard before the paste has read it.
TEST(HotkeyPollerFetch, AnUnfetchedPasteGivesWayAfterTheBound) {
    for (const bool seesFetches : {true, false}) {
        MainWindowFixture f;
        f.desktop.seesFetches = seesFetches;
        f.win->setText("Text1", "one");
        f.win->setText("Text2", "two");
        f.desktop.tap(HotKey::F8);
        f.desktop.tap(HotKey::F9);
        f.serve();
        f.windows.advance(HotkeyPoller::kFetchWaitMs - 1);
        EXPECT_EQ(f.desktop.log, kOne) << seesFetches;
        f.windows.advance(1);
        EXPECT_EQ(f.desktop.log, (Log{"clipboard 'one'", "send ^v", "clipboard 'two'", "send ^v"}))
            << seesFetches;
    }
}

TEST_F(HotkeyPollerTest, NoWaitWhenTheLaterSlotsAreEmpty) {
    win->setText("Text1", "one");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    serve();
    EXPECT_EQ(desktop.log, kOne);
    EXPECT_FALSE(form.poller()->waiting());
}

TEST_F(HotkeyPollerTest, ClosingTheWindowDuringAWaitOrWithAPressDueIsSafe) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    serve();
    desktop.hold(HotKey::F10);
    win->close();
    EXPECT_FALSE(desktop.fetchArmed());
    windows.runFor(HotkeyPoller::kFetchWaitMs);
    desktop.tap(HotKey::F8); // no program listens now
    windows.runFor(1000);
    EXPECT_EQ(desktop.log, kOne);
    EXPECT_EQ(windows.failure, "");
}

// A desktop that cannot tell of every press (Windows without Raw Input) has the keys
// read at every tick of the form's timer, a press at the next tick.
class TickingPollerTest : public ::testing::Test, public MainWindowFixture {
  public:
    TickingPollerTest() : MainWindowFixture(false) {}
};

TEST_F(TickingPollerTest, TheKeysAreReadAtEveryTick) {
    win->setText("Text1", "one");
    windows.runFor(5000);
    EXPECT_TRUE(win->timerRunning("Timer2"));
    EXPECT_EQ(desktop.keyQueries, 10 * 3) << "ten ticks, each reads the three keys only";
    EXPECT_TRUE(desktop.log.empty());
    desktop.tap(HotKey::F8);
    windows.runFor(499);
    EXPECT_TRUE(desktop.log.empty());
    windows.runFor(1);
    EXPECT_EQ(desktop.log, kOne);
    desktop.hold(HotKey::F8);
    windows.runFor(1500);
    EXPECT_EQ(desktop.log, repeated(kOne, 4)) << "a key held pastes at every tick";
}

// A tick that comes late, the program held up, pastes only the keys still held.
TEST(TickingPollerLateTick, PastesOnlyKeysStillHeld) {
    struct Case {
        const char* name;
        int gapMs; // since the tick before
        bool held;
        bool pasted;
    } cases[] = {
        {"TapAtATickOnTime", 500, false, true},
        {"TapAtTheLatestTickStillOnTime", HotkeyPoller::kLateMs, false, true},
        {"TapAtALateTick", HotkeyPoller::kLateMs + 1, false, false},
        {"HeldAtALateTick", HotkeyPoller::kLateMs + 1, true, true},
    };
    for (const auto& c : cases) {
        MainWindowFixture f(false);
        f.win->setText("Text1", "one");
        f.win->setValue("Check1", 1);
        f.tick();
        f.windows.stall(c.gapMs);
        c.held ? f.desktop.hold(HotKey::F8) : f.desktop.tap(HotKey::F8);
        f.tick();
        if (f.desktop.fetchArmed())
            f.desktop.fetchPaste();
        f.windows.advance(HotkeyPoller::kTakeInMs);
        const Log expected =
            c.pasted ? Log{"clipboard 'one'", "send ^v", "fetched", "send ^{ENTER}"} : Log{};
        EXPECT_EQ(f.desktop.log, expected) << c.name;
        // Seen once: the next tick, on time, has nothing more to paste.
        f.desktop.release(HotKey::F8);
        f.windows.advance(500);
        f.tick();
        EXPECT_EQ(f.desktop.log, expected) << c.name;
    }
}

TEST_F(TickingPollerTest, TicksDuringAWaitLeaveTheKeysForLater) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    tick();
    const int queries = desktop.keyQueries;
    desktop.tap(HotKey::F8);
    tick();
    EXPECT_EQ(desktop.keyQueries, queries) << "no key read while waiting";
    desktop.fetchPaste();
    tick(); // reads F8, which waits until "two" has been fetched
    desktop.fetchPaste();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "fetched", "clipboard 'two'",
                                "send ^v", "fetched", "clipboard 'one'", "send ^v"}));
}

TEST_F(TickingPollerTest, ALateTickDuringAWaitMakesTheNextReadingLate) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
    win->setText("Text3", "three");
    desktop.tap(HotKey::F8);
    desktop.tap(HotKey::F9);
    tick(); // pastes "one" and waits for it to be fetched before "two"
    windows.stall(HotkeyPoller::kLateMs + 1);
    desktop.tap(HotKey::F10);
    tick();             // late, amid the wait: the keys stay unread
    windows.advance(0); // the wait's overdue end: "two", pressed in time, follows
    windows.advance(500);
    tick(); // reads F10, pressed while the program was held up
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "clipboard 'two'", "send ^v"}));
}

// F10, the menu key of most programs, is taken from them while slot 3 holds text.
TEST_F(HotkeyPollerTest, F10IsTakenWhileSlot3HoldsText) {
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
        {"F10 pressed",
         [&] {
             desktop.tap(HotKey::F10);
             serve();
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

// A desktop that can hear of a key only by taking it (Wayland's global shortcuts)
// takes just the keys whose slots hold text: it is told them at the load and at
// each change of that set, and not at edits that leave the set as it was.
TEST_F(HotkeyPollerTest, TheDesktopHearsWhichSlotsHoldTextWhenThatChanges) {
    struct Step {
        const char* what;
        std::function<void()> act;
        Log told; // what the step adds
    } steps[] = {
        {"empty slots at the load", [] {}, {""}},
        {"typing into slot 2", [&] { win->type("Text2", "ab"); }, {"F9"}},
        {"typing more", [&] { win->type("Text2", "c"); }, {}},
        {"slot 3 and slot 1",
         [&] {
             win->setText("Text3", "x");
             win->setText("Text1", "y");
         },
         {"F9 F10", "F8 F9 F10"}},
        {"slot 2 emptied", [&] { win->type("Text2", "\b\b\b"); }, {"F8 F10"}},
        {"a line end alone is a text", [&] { win->setText("Text2", "\r\n"); }, {"F8 F9 F10"}},
    };
    Log expected;
    for (const Step& step : steps) {
        step.act();
        expected.insert(expected.end(), step.told.begin(), step.told.end());
        EXPECT_EQ(desktop.keysInUseTold, expected) << step.what;
    }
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
    win->type("Text3", "ab");
    win->setText("Text3", "");
    win->setText("Text3", "again");
    EXPECT_EQ(desktop.takes, (Log{"take F10 refused", "take F10 refused", "take F10 refused"}))
        << "each change with text tries again";
    ASSERT_EQ(desktop.notes.size(), 1u);
    EXPECT_NE(desktop.notes[0].find("F10"), std::string::npos) << desktop.notes[0];
    const auto notices = std::count_if(desktop.log.begin(), desktop.log.end(), [](const auto& l) {
        return l.starts_with("notice [") && l.find("F10 键已被另一个程序占用") != std::string::npos;
    });
    EXPECT_EQ(notices, 1) << "the user is told once, where the user sees it";
    desktop.log.clear();
    desktop.tap(HotKey::F10);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'again'", "send ^v"})) << "still pasted";
    // While down the key is the other program's, whose grab would take the Ctrl+V too:
    // the paste goes once it is up.
    desktop.fetchPaste();
    desktop.log.clear();
    desktop.hold(HotKey::F10);
    windows.runFor(1000);
    EXPECT_TRUE(desktop.log.empty());
    desktop.release(HotKey::F10);
    windows.runFor(HotkeyPoller::kKeyUpCheckMs);
    EXPECT_EQ(desktop.log, (Log{"clipboard 'again'", "send ^v"})) << "pasted once, at the release";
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
