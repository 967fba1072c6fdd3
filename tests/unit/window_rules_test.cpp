// The rules of what reaches a window's handler live in the portable Window, once:
// here they are held to on the fake, whose "desktop" tells the window of
// everything the user does, as the real desktops do, and leaves the rest to Window.
#include "conformance/window_system_cases.h"
#include "platform/fake/fake_window_system.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tail {
namespace {

using conformance::kTestWindow;
using conformance::RecordingHandler;

struct Rule {
    const char* name;
    std::function<void(FakeWindow&, FakeWindowSystem&)> act;
    std::vector<std::string> told; // what the handler hears, after the first show
};

const Rule kRules[] = {
    // Timers tick once the load is done, while enabled.
    {"AStoppedTimerIsNotHeard", [](FakeWindow& w, auto&) { w.tick("Timer2"); }, {}},
    {"ATimerStoppedAfterTheLoadIsNotHeard",
     [](FakeWindow& w, auto&) {
         w.setEnabled("Timer1", false);
         w.tick("Timer1");
     },
     {}},
    {"ATimerEnabledWhileRunningKeepsItsBeat",
     [](FakeWindow& w, FakeWindowSystem& s) {
         s.runFor(600);
         w.setEnabled("Timer1", true); // not started anew: due at 1000 still
         s.runFor(400);
     },
     {"timer Timer1"}},
    // The state: told once per change, after the program's own change shows.
    {"AMinimiseTwiceIsToldOnce",
     [](FakeWindow& w, auto&) {
         w.minimise();
         w.minimise();
         w.userMinimise();
     },
     {"resize minimised"}},
    {"ARestoreOfANormalWindowTellsNothing", [](FakeWindow& w, auto&) { w.restore(); }, {}},
    {"AHiddenNormalWindowRestoredTellsNothing",
     [](FakeWindow& w, auto&) {
         w.hide();
         w.restore();
     },
     {}},
    {"AHiddenMinimisedWindowRestoredIsToldNormal",
     [](FakeWindow& w, auto&) {
         w.userMinimise();
         w.hide();
         w.restore();
     },
     {"resize minimised", "resize normal"}},
    {"AShowAgainTellsNothing",
     [](FakeWindow& w, auto&) {
         w.hide();
         w.show();
     },
     {}},
    // A text box: setText tells once; the user's keys once each.
    {"SetTextIsToldOnce",
     [](FakeWindow& w, auto&) { w.setText("Text1", "x"); },
     {"change Text1 'x'"}},
    {"AKeyThatChangesNothingIsNotHeard", [](FakeWindow& w, auto&) { w.type("Text1", "\b"); }, {}},
    // Tray events while the icon shows, and one icon only.
    {"NoTrayEventWithoutTheIcon", [](FakeWindow& w, auto&) { w.trayMouse(TrayMouse::LeftUp); }, {}},
    {"TrayEventsWhileTheIconShows",
     [](FakeWindow& w, auto&) {
         w.addTrayIcon("tip");
         w.trayMouse(TrayMouse::LeftUp);
         w.removeTrayIcon();
         w.trayMouse(TrayMouse::LeftUp);
     },
     {"tray"}},
    {"NoTrayEventWhereTheDesktopHasNoTray",
     [](FakeWindow& w, FakeWindowSystem& s) {
         s.hasTray = false;
         EXPECT_FALSE(w.addTrayIcon("tip"));
         w.trayMouse(TrayMouse::LeftUp);
     },
     {}},
    // A greyed box clicked is ticked, though the desktop (as Windows) unticks it.
    {"AGreyedBoxClickedIsTicked",
     [](FakeWindow& w, auto&) {
         w.setValue("Check1", 2);
         w.click("Check1");
         EXPECT_EQ(w.value("Check1"), 1);
         w.click("Check1");
         EXPECT_EQ(w.value("Check1"), 0) << "two states from then on";
     },
     {"click Check1", "click Check1"}},
    {"ADisabledBoxTakesNoClickAndStaysGreyed",
     [](FakeWindow& w, auto&) {
         w.setValue("Check1", 2);
         w.setEnabled("Check1", false);
         w.click("Check1");
         EXPECT_EQ(w.value("Check1"), 2);
     },
     {}},
    // The hand cursor: only over the control of a mouse event, until the next move.
    {"NoHandBeforeAnyMouseEvent",
     [](FakeWindow& w, auto&) {
         w.showHandCursor();
         EXPECT_FALSE(w.handCursor);
     },
     {}},
    {"AHandAskedOnAPressLastsUntilTheNextMove",
     [](FakeWindow& w, auto&) {
         w.mouseDown("Image1", kLeftButton);
         w.showHandCursor();
         EXPECT_TRUE(w.handCursor);
         w.mouseMove("Image1", 0);
         EXPECT_FALSE(w.handCursor);
     },
     {"down Image1 1", "move Image1 0"}},
};

class WindowRules : public ::testing::TestWithParam<Rule> {};

TEST_P(WindowRules, WhatTheHandlerHears) {
    FakeWindowSystem windows;
    RecordingHandler handler;
    auto& w = static_cast<FakeWindow&>(windows.load(kTestWindow, handler));
    w.show();
    handler.events.clear();
    GetParam().act(w, windows);
    EXPECT_EQ(handler.events, GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(Fake, WindowRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// A tick inside the load, before the timers start, reaches no handler.
TEST(WindowRulesAtTheLoad, NoTickBeforeTheLoadIsDone) {
    struct Ticking : RecordingHandler {
        void onLoad(Window& w) override {
            RecordingHandler::onLoad(w);
            static_cast<FakeWindow&>(w).tick("Timer1");
        }
    } handler;
    FakeWindowSystem windows;
    windows.load(kTestWindow, handler);
    EXPECT_EQ(handler.events, std::vector<std::string>{"load"});
}

} // namespace
} // namespace tail
