#include "fixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tail {
namespace {

class HotkeyPollerTest : public ::testing::Test, public MainWindowFixture {};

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
    for (const auto& slot : kTailSlots)
        win->setText(slot.text, "slot " + std::to_string(slot.number));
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
        f.tick();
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
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v", "clipboard 'two'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, EditCountsAtTheNextPress) {
    win->setText("Text1", "old");
    win->setText("Text1", "new");
    win->setValue("Check1", 1);
    desktop.tap(HotKey::F8);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'new'", "send ^v", "send ^{ENTER}"}));
}

TEST_F(HotkeyPollerTest, LockedSlotPastesLikeAnUnlockedOne) {
    win->setText("Text3", "locked");
    win->setReadOnly("Text3", true);
    win->setEnabled("Text3", false);
    desktop.tap(HotKey::F10);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'locked'", "send ^v"}));
}

TEST_F(HotkeyPollerTest, ClipboardFailureSendsNoKeys) {
    win->setText("Text1", "abc");
    desktop.clipboardFails = true;
    desktop.tap(HotKey::F8);
    tick();
    EXPECT_EQ(desktop.log, (Log{"clipboard failed"}));
}

TEST_F(HotkeyPollerTest, BusyClipboardIsTriedAgainByTimer) {
    win->setText("Text1", "one");
    win->setText("Text2", "two");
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
    win->close();
    EXPECT_FALSE(desktop.fetchArmed());
    windows.advance(HotkeyPoller::kFetchWaitMs);
    EXPECT_EQ(desktop.log, (Log{"clipboard 'one'", "send ^v"}));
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
