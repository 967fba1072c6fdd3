#include "fixture.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

// The main window's tray, step by step through its states: Shown (no icon), In
// tray (hidden behind the icon), Shown with icon.
class TrayTest : public ::testing::Test, public MainWindowFixture {
  protected:
    const std::string icon = "tray add Form1 '星鹿仔贴吧小尾巴：已最小化到托盘'";
    Log windowLog() { return std::exchange(windows.log, {}); }
    void expectState(WindowState state, bool withIcon) {
        EXPECT_EQ(win->state(), state);
        EXPECT_EQ(win->trayTip.has_value(), withIcon);
    }
};

TEST_F(TrayTest, MinimisingHidesTheWindowBehindOneIcon) {
    // The title-bar button and "后台运行" alike.
    for (bool button : {false, true}) {
        MainWindowFixture f;
        f.windows.log.clear();
        if (button)
            f.win->click("Command3");
        else
            f.win->userMinimise();
        EXPECT_EQ(f.windows.log, (Log{"minimise Form1", icon, "hide Form1"})) << button;
        EXPECT_EQ(f.win->state(), WindowState::Hidden);
        EXPECT_EQ(f.win->trayTip, "星鹿仔贴吧小尾巴：已最小化到托盘") << "named for the program";
        // Hidden, the window still pastes.
        f.win->setText("Text1", "still here");
        f.desktop.tap(HotKey::F8);
        f.serve();
        EXPECT_EQ(f.desktop.log, (Log{"clipboard 'still here'", "send ^v"}));
    }
}

TEST_F(TrayTest, TheStateTableStepByStep) {
    win->userMove({3000, 1500});
    win->userMinimise();
    expectState(WindowState::Hidden, true); // In tray
    windowLog();

    // Double click: back where it stood, with the focus; the icon stays.
    win->trayMouse(TrayMouse::LeftDoubleClick);
    EXPECT_EQ(windowLog(), (Log{"restore Form1", "move Form1 3000,1500", "focus Form1"}));
    expectState(WindowState::Normal, true); // Shown with icon

    // Shown with icon, moved by the user, double click again: back to the last
    // saved place, with the focus.
    win->userMove({100, 100});
    win->trayMouse(TrayMouse::LeftDoubleClick);
    EXPECT_EQ(windowLog(), (Log{"restore Form1", "move Form1 3000,1500", "focus Form1"}));

    // A second minimise: still one icon.
    win->userMinimise();
    EXPECT_EQ(windowLog(), (Log{"minimise Form1", "hide Form1"}));
    expectState(WindowState::Hidden, true);

    // The right button's release opens the menu; the state stays.
    win->trayMouse(TrayMouse::RightUp);
    EXPECT_EQ(windowLog(), (Log{"popup F00"}));
    expectState(WindowState::Hidden, true);

    // F01: restored, placed, the icon removed; no focus of its own.
    win->click("F01");
    EXPECT_EQ(windowLog(), (Log{"restore Form1", "move Form1 3000,1500", "tray remove Form1"}));
    expectState(WindowState::Normal, false); // Shown
    EXPECT_EQ(win->position(), (TwipsPoint{3000, 1500}));
}

TEST_F(TrayTest, APassingPointerASingleClickOrAPressAloneDoesNothing) {
    win->userMinimise();
    windowLog();
    for (TrayMouse event : {TrayMouse::Move, TrayMouse::LeftDown, TrayMouse::LeftUp,
                            TrayMouse::RightDown, TrayMouse::Other})
        win->trayMouse(event);
    EXPECT_TRUE(windowLog().empty());
    expectState(WindowState::Hidden, true);
}

TEST_F(TrayTest, AnActivationRestoresAsADoubleClickDoes) {
    // A status notifier host reports a click on the icon as an activation alone.
    win->userMove({3000, 1500});
    win->userMinimise();
    windowLog();
    win->trayMouse(TrayMouse::Activate);
    EXPECT_EQ(windowLog(), (Log{"restore Form1", "move Form1 3000,1500", "focus Form1"}));
    expectState(WindowState::Normal, true);
    // Shown and moved: a second activation puts it back, as a double click does.
    win->userMove({100, 100});
    win->trayMouse(TrayMouse::Activate);
    EXPECT_EQ(windowLog(), (Log{"restore Form1", "move Form1 3000,1500", "focus Form1"}));
}

TEST_F(TrayTest, ADesktopWithoutATrayKeepsTheWindowOnTheTaskbar) {
    windows.hasTray = false;
    win->click("Command3");
    EXPECT_EQ(windowLog(), (Log{"minimise Form1"}));
    expectState(WindowState::Minimised, false);
    win->setText("Text2", "pasted");
    desktop.tap(HotKey::F9);
    serve();
    EXPECT_EQ(desktop.log, (Log{"clipboard 'pasted'", "send ^v"}));
}

TEST_F(TrayTest, ExitFromTheMenuSavesAsACloseDoes) {
    win->setText("Text1", "edited in this run");
    win->setValue("Check2", 1);
    win->click("Command3");
    windowLog();
    win->click("F02");
    EXPECT_EQ(windowLog(), (Log{"tray remove Form1", "exit 0"}));
    EXPECT_EQ(readBytes(programFolder.path / "brisvan" / "xinglu1.txt"), "edited in this run\r\n");
    EXPECT_NE(readBytes(programFolder.path / "brisvan" / "brisvan.ini").find("Check2=1\r\n"),
              std::string::npos);
}

TEST_F(TrayTest, ExitFromTheMenuNamesAFileItCouldNotWrite) {
    // A folder where the tail file should be: it cannot be replaced.
    std::filesystem::create_directories(programFolder.path / "brisvan" / "xinglu2.txt");
    win->click("F02");
    ASSERT_EQ(desktop.log.size(), 1u);
    EXPECT_NE(desktop.log[0].find("xinglu2.txt"), std::string::npos) << desktop.log[0];
    EXPECT_EQ(windows.exitCode(), 0);
}

TEST_F(TrayTest, ClosingRemovesTheIconLastAndOnlyWhenThereIsOne) {
    win->close();
    EXPECT_EQ(windowLog(), (Log{"close Form1", "exit 0"})) << "never minimised: no icon to remove";
    MainWindowFixture f;
    f.win->userMinimise();
    f.windows.log.clear();
    f.win->close();
    EXPECT_EQ(f.windows.log, (Log{"tray remove Form1", "close Form1", "exit 0"}));
    EXPECT_TRUE(std::filesystem::exists(f.programFolder.path / "brisvan" / "brisvan.ini"))
        << "saved before the icon went";
}

} // namespace
} // namespace tail
