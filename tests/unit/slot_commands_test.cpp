#include "app_title.h"
#include "big_text.h"
#include "fixture.h"
#include "platform/os/codepage.h"
#include "slots/busy_clipboard.h"
#include "slots/slot_commands.h"
#include "store/tail_files.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

class SlotCommandsTest : public ::testing::Test, public MainWindowFixture {
  protected:
    // A box that is disabled or read-only counts as locked, so these tests hold for either way of
    // locking.
    bool editable(std::string_view box) {
        const FakeControl& c = win->control(box);
        return c.enabled && !c.readOnly;
    }
};

TEST_F(SlotCommandsTest, LockButtonsStartOfferingToLockEditableBoxes) {
    for (const auto& slot : kTailSlots) {
        EXPECT_EQ(win->text(slot.lockButton), kLockCaption) << slot.number;
        EXPECT_TRUE(editable(slot.text)) << slot.number;
    }
}

// The caption names what a click will do, and the click goes by the caption alone, not by the
// state of the box.
TEST_F(SlotCommandsTest, LockToggleFollowsTheCaption) {
    struct Case {
        const char* before;
        const char* after;
        bool editableAfter;
    } cases[] = {
        {"锁住", "开锁", false},     // an editable slot is locked
        {"开锁", "锁住", true},      // a locked slot is unlocked
        {"Command5", "开锁", false}, // any other caption locks
        {"", "开锁", false},
    };
    for (const auto& c : cases) {
        // The box keeps its state from row to row. The third row starts unlocked and gets locked;
        // the fourth starts locked and, with an empty caption, stays locked instead of toggling.
        win->setText("Command5", c.before);
        win->click("Command5");
        EXPECT_EQ(win->text("Command5"), c.after) << c.before;
        EXPECT_EQ(editable("Text1"), c.editableAfter) << c.before;
        EXPECT_TRUE(editable("Text2")) << "only its own slot";
    }
}

TEST_F(SlotCommandsTest, ALockedSlotStillPastesAndIsStillFilled) {
    win->setText("Text3", "locked tail");
    win->click("Command7");
    ASSERT_FALSE(editable("Text3"));
    desktop.tap(HotKey::F10);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'locked tail'", "send ^v"}));
    desktop.clipboard = "replaced";
    win->click("Command10");
    EXPECT_EQ(win->text("Text3"), "replaced");
}

TEST_F(SlotCommandsTest, PasteInReplacesTheSlotWithTheClipboardsText) {
    struct Case {
        const char* name;
        std::optional<std::string> clipboard; // nullopt: no text (a picture, say)
        bool unreadable;
        std::string slotAfter;
    } cases[] = {
        {"one line", "一行字", false, "一行字"},
        {"several lines", "第一行\r\n第二行\r\n", false, "第一行\r\n第二行\r\n"},
        {"no text", std::nullopt, false, ""},
        {"its owner never answers", "never read", true, "what it held"},
    };
    for (const auto& c : cases) {
        win->setText("Text2", "what it held");
        desktop.clipboard = c.clipboard;
        desktop.clipboardUnreadable = c.unreadable;
        win->click("Command9");
        EXPECT_EQ(win->text("Text2"), c.slotAfter) << c.name;
        EXPECT_EQ(desktop.clipboard, c.clipboard) << c.name << ": the clipboard is left as it was";
        EXPECT_EQ(win->text("Text1"), "") << c.name << ": only its own slot";
    }
}

TEST_F(SlotCommandsTest, PasteInFromAnOwnerThatAnswersLater) {
    desktop.clipboardAnswersLater = true;
    struct Case {
        const char* name;
        bool unreadable; // the owner never answers: the read is given up
        std::string slotAfter;
    } cases[] = {
        {"the owner answers", false, "from the owner"},
        {"the read is given up", true, "what it held"},
    };
    for (const auto& c : cases) {
        win->setText("Text1", "what it held");
        desktop.clipboard = "from the owner";
        desktop.clipboardUnreadable = c.unreadable;
        win->click("Command8");
        EXPECT_EQ(win->text("Text1"), "what it held") << c.name << ": not before the answer";
        // The keys are served while the read waits.
        desktop.tap(HotKey::F8);
        serve();
        EXPECT_EQ(desktop.log.back(), "send ^v") << c.name;
        desktop.answerClipboardRead();
        EXPECT_EQ(win->text("Text1"), c.slotAfter) << c.name;
    }
}

// A clipboard another program holds open is asked again for about a second; then
// the slot keeps its text and the user is told which program holds it.
TEST_F(SlotCommandsTest, PasteInWaitsASecondForABusyClipboard) {
    const struct Case {
        int heldMs;
        std::string slotAfter;
        bool told;
    } cases[] = {
        {100, "copied", false},
        {300, "copied", false},
        {1500, "what it held", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("held for " + std::to_string(c.heldMs) + " ms");
        MainWindowFixture f;
        f.win->setText("Text2", "what it held");
        f.desktop.clipboard = "copied";
        f.desktop.clipboardHeldBy = "EXCEL.EXE";
        f.desktop.clipboardBusyTimes = 1'000'000;
        f.win->click("Command9");
        f.windows.advance(c.heldMs);
        f.desktop.clipboardBusyTimes = 0;
        f.windows.advance(kBusyClipboardRetryMs);
        EXPECT_EQ(f.win->text("Text2"), c.slotAfter);
        std::erase(f.desktop.log, "clipboard busy");
        const Log told{"notice [" + std::string(kAppTitle) +
                       "] 剪贴板被另一个程序（EXCEL.EXE）占用着，一秒多都没有放开。"
                       "“粘贴入内”没有读到剪贴板，小尾巴没有改变，请稍后再点一次。"};
        EXPECT_EQ(f.desktop.log, c.told ? told : Log{});
    }
}

TEST_F(SlotCommandsTest, APasteInWaitingForABusyClipboardGivesWayToTypingAndToTheClose) {
    desktop.clipboard = "copied";
    desktop.clipboardBusyTimes = 1'000'000;
    win->setText("Text1", "before");
    win->click("Command8");
    win->setText("Text1", "typed meanwhile");
    desktop.clipboardBusyTimes = 0;
    windows.advance(kBusyClipboardWaitMs);
    EXPECT_EQ(win->text("Text1"), "typed meanwhile");

    desktop.clipboardBusyTimes = 1'000'000;
    win->click("Command9");
    windows.advance(kBusyClipboardRetryMs);
    win->close();
    desktop.clipboardBusyTimes = 0;
    const std::size_t before = desktop.log.size();
    windows.advance(kBusyClipboardWaitMs);
    EXPECT_EQ(desktop.log.size(), before) << "no read once the window has unloaded";
}

// Slots 1 and 3 are clicked while the clipboard holds "first", slot 2 after it has changed. The
// answers all come later, yet each slot gets the text of its own click.
TEST_F(SlotCommandsTest, EachSlotsReadIsItsOwn) {
    desktop.clipboardAnswersLater = true;
    desktop.clipboard = "first";
    win->click("Command8");
    win->click("Command10");
    desktop.clipboard = "second";
    win->click("Command9");
    EXPECT_EQ(desktop.clipboardReadsPending(), 3u) << "a click on another slot stops no read";
    for (int i = 0; i < 3; ++i)
        desktop.answerClipboardRead();
    EXPECT_EQ(win->text("Text1"), "first");
    EXPECT_EQ(win->text("Text2"), "second");
    EXPECT_EQ(win->text("Text3"), "first");
}

// Unlike clicks on different slots, a second click on one slot replaces the pending read, so one
// remains and one answer is enough.
TEST_F(SlotCommandsTest, ASecondClickOnTheSameSlotTakesTheClipboardOfThen) {
    desktop.clipboardAnswersLater = true;
    desktop.clipboard = "copied first";
    win->click("Command8");
    desktop.clipboard = "copied then";
    win->click("Command8");
    EXPECT_EQ(desktop.clipboardReadsPending(), 1u) << "the first read is given up";
    desktop.answerClipboardRead();
    EXPECT_EQ(win->text("Text1"), "copied then");
}

TEST_F(SlotCommandsTest, ALateAnswerNeverReplacesWhatTheUserChangedMeanwhile) {
    desktop.clipboardAnswersLater = true;
    desktop.clipboard = "from the clipboard";
    struct Case {
        const char* name;
        const char* typed; // nullptr: the user leaves the slot alone
        const char* after;
    } cases[] = {
        {"left alone", nullptr, "from the clipboard"},
        {"typed into", "typed while it waited", "typed while it waited"},
        {"emptied", "", ""},
    };
    for (const auto& c : cases) {
        // Has to come before the click: a change after it counts as the user's and makes the
        // answer void.
        win->setText("Text2", "what it held");
        win->click("Command9");
        // Tests the pointer, not the text: "" is a change that empties the slot, and only nullptr
        // leaves it alone.
        if (c.typed)
            win->setText("Text2", c.typed);
        desktop.answerClipboardRead();
        EXPECT_EQ(win->text("Text2"), c.after) << c.name;
    }
}

TEST_F(SlotCommandsTest, PasteInsStillUnderWayAreGivenUpWhenTheWindowUnloads) {
    desktop.clipboardAnswersLater = true;
    win->setText("Text2", "kept");
    win->click("Command8");
    win->click("Command9");
    // Without two reads pending here, the zero after close() would prove nothing.
    ASSERT_EQ(desktop.clipboardReadsPending(), 2u);
    win->close();
    EXPECT_EQ(desktop.clipboardReadsPending(), 0u) << "an answer after the save changes nothing";
}

// Texts near the size the next start reads: a paste-in takes a text whose tail file
// fits, and refuses one whose file would not, with a message, keeping the slot.
TEST_F(SlotCommandsTest, PasteInRefusesATextWhoseTailFileTheNextStartWouldRefuse) {
    const std::size_t cap = kMaxTailFileBytes;
    const unsigned page = codepage::number();
    // In the first row, cap - 5 bytes plus 2 for CR LF and 3 for the mark just reach the cap. In
    // the second, cap - 1 plus CR LF is already one byte over, with or without a mark.
    struct Case {
        const char* name;
        std::string clipboard;
        bool taken;
    } cases[] = {
        // The file adds CR LF, and on a UTF-8 system a mark.
        {"short lines, room for the line end and a mark",
         repeatedLines("line of text\r\n", cap - 5), true},
        {"short lines, a byte too many", repeatedLines("line of text\r\n", cap - 1), false},
        {"more characters than a file holds bytes", std::string(cap + 1, 'a'), false},
    };
    std::vector<Case> all(std::make_move_iterator(std::begin(cases)),
                          std::make_move_iterator(std::end(cases)));
    // These outcomes depend on the code page, so it has to be one of the two. A line of the
    // Chinese row is 8 characters and CR LF, 26 bytes in UTF-8 but 18 in GBK: a text just over the
    // cap in one is about 70% of it in the other.
    if (page == codepage::kGbk || page == codepage::kUtf8) {
        // Chinese takes 3 bytes a character in UTF-8, 2 in GBK.
        all.push_back({"Chinese, over the limit in UTF-8 but not in GBK",
                       repeatedLines("一行中文的小尾巴\r\n", cap + 1), page == codepage::kGbk});
        // Letters GBK lacks go as UTF-8.
        all.push_back({"Latin letters GBK lacks", repeatedLines("ßøæ\r\n", cap - 1), false});
    }
    for (auto& c : all) {
        win->setText("Text1", "what it held");
        // Taken rows expect an empty log and refused ones exactly one message, so the entries of
        // earlier rows have to go.
        desktop.log.clear();
        desktop.clipboard = std::move(c.clipboard);
        win->click("Command8");
        // Not EXPECT_EQ on the slot: a failure would print the texts.
        if (c.taken) {
            EXPECT_TRUE(win->text("Text1") == *desktop.clipboard) << c.name;
            EXPECT_TRUE(desktop.log.empty()) << c.name;
        } else {
            EXPECT_TRUE(win->text("Text1") == "what it held") << c.name;
            EXPECT_EQ(desktop.log,
                      Log{"message [" + std::string(kAppTitle) + "] " + pasteInTooLargeMessage(1)})
                << c.name;
        }
    }
}

TEST_F(SlotCommandsTest, PasteInOfNoTextLeavesAKeyThatDoesNothing) {
    win->setText("Text1", "old");
    desktop.clipboard.reset();
    win->click("Command8");
    desktop.tap(HotKey::F8);
    serve();
    EXPECT_TRUE(desktop.log.empty());
}

TEST_F(SlotCommandsTest, CheckValuesShowInThreeBoxesInTurn) {
    win->setValue("Check1", 1);
    win->setValue("Check3", 1);
    // Check2 was not set above, so the 0 is the value it has when the window loads.
    win->click("Command11");
    const std::string title(kAppTitle);
    // The fake's message box returns when it is closed, so the order is the order shown.
    EXPECT_EQ(desktop.log, (Log{"message [" + title + "] 1", "message [" + title + "] 0",
                                "message [" + title + "] 1"}));
}

} // namespace
} // namespace tail
