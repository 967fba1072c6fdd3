// The splash, help and signature page windows on the fakes: the start's hand-over,
// links and cursors, one window of each, the skin, and windows that outlive the
// main window.
#include "app_title.h"
#include "fixture.h"
#include "forms/form_list.h"
#include "forms/program.h"
#include "forms/secondary_defs.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_window_system.h"
#include "store/data_folder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace tail {
namespace {

namespace fs = std::filesystem;

// A start of the program in a folder of its own, before the splash's tick.
struct Started {
    // Declared first and so destroyed last: the folder outlasts the program that uses it. The
    // program likewise comes after the two fakes it is built on.
    TempFolder folder;
    FakeDesktop desktop;
    FakeWindowSystem windows;
    Program program{desktop, windows};

    // With an empty ini no data folder is made, so the program starts as on its first run.
    // Otherwise the file is written before start(), because the splash already uses the addresses
    // in it.
    explicit Started(std::string_view ini = "") {
        if (!ini.empty()) {
            fs::create_directories(folder.path / "brisvan");
            writeBytes(folder.path / "brisvan" / "brisvan.ini", ini);
        }
        desktop.folder = folder.utf8();
        program.start();
    }
    // Both lookups ask the fake anew and give null when the window is not loaded: Form1 before the
    // hand-over, Form3 after it.
    FakeWindow* splash() { return windows.find("Form3"); }
    FakeWindow* main() { return windows.find("Form1"); }
    // The splash's timer fires: the main window takes over.
    FakeWindow& handOver() {
        // Needs the splash to be up still, so it is called once per start and not after the splash
        // was closed.
        splash()->tick("Timer1");
        FakeWindow* w = main();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    std::string data() const { return dataFolderOf(folder.utf8()); }
};

TEST(WindowDefinitions, TheProgramsWindowsAreSound) {
    // The check returns a list of problems, so a failure prints them along with the name of the
    // window.
    for (const WindowDef* def : allWindowDefs())
        EXPECT_EQ(checkWindowDef(*def), std::vector<std::string>{}) << def->name;
}

TEST(Splash, ShowsAloneThenHandsOverToTheMainWindow) {
    Started s;
    ASSERT_NE(s.splash(), nullptr);
    EXPECT_TRUE(s.splash()->shown());
    EXPECT_EQ(s.main(), nullptr) << "the main window is not loaded before the tick";
    EXPECT_TRUE(s.splash()->timerRunning("Timer1"));
    EXPECT_EQ(kForm3.find("Timer1")->interval, 3000);

    // Clicks open the homepage each time; the splash stays and its timer goes on.
    s.splash()->click("Image1");
    s.splash()->click("Image1");
    EXPECT_EQ(s.desktop.log, (Log{"open " + WebAddresses{}.homepage.text(),
                                  "open " + WebAddresses{}.homepage.text()}));
    EXPECT_TRUE(s.splash()->timerRunning("Timer1"));
    EXPECT_EQ(s.main(), nullptr);

    s.windows.log.clear();
    FakeWindow& main = s.handOver();
    EXPECT_EQ(s.splash(), nullptr);
    ASSERT_GE(s.windows.log.size(), 2u);
    EXPECT_EQ(s.windows.log[0], "close Form3") << "gone before the main window's load";
    EXPECT_EQ(s.windows.log[1], "load Form1");
    EXPECT_TRUE(main.shown());
    EXPECT_FALSE(s.windows.exitCode().has_value())
        << "no window was loaded for a moment, but the program goes on";
}

// Closing the splash is an ordinary end with exit code 0, unlike a start that fails on a tail
// file, which ends with 1.
TEST(Splash, ClosedBeforeItsTickTheProgramEndsWithoutTheMainWindow) {
    Started s;
    s.splash()->userClose();
    EXPECT_EQ(s.splash(), nullptr);
    EXPECT_EQ(s.main(), nullptr);
    EXPECT_EQ(s.windows.exitCode(), 0);
    EXPECT_FALSE(fs::exists(s.folder.path / "brisvan")) << "nothing is read or written";
}

// A link shows the hand on a move with no button held, or on a press of the left button alone;
// left and right together do not count. The last three cases are controls that are no links and
// keep the usual cursor even then.
TEST(Links, HandCursorByButtonState) {
    Started s;
    struct Case {
        const char* window;
        const char* control;
        bool down;
        int buttons;
        bool hand;
    } cases[] = {
        {"Form3", "Image1", false, 0, true},
        {"Form3", "Image1", false, kLeftButton, false},
        {"Form3", "Image1", true, kLeftButton, true},
        {"Form3", "Image1", true, kRightButton, false},
        {"Form3", "Image1", true, kMiddleButton, false},
        {"Form3", "Image1", true, kLeftButton | kRightButton, false},
        {"Form2", "Label8", false, 0, true},
        {"Form2", "Label4", false, 0, true},
        {"Form2", "Label4", true, kLeftButton, true},
        {"Form2", "Label8", true, kRightButton, false},
        {"Form2", "Label4", false, kMiddleButton, false},
        {"Form2", "Label7", false, 0, false},
        {"Form2", "Label6", true, kLeftButton, false},
        {"Form2", "Image2", false, 0, false},
    };
    // Form2 is reached through the main form, so the hand-over has to come before it is opened.
    s.handOver();
    s.program.form1().form2().open();
    // The splash has gone by now: its cases run on a fresh start.
    Started splash;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "." + c.control + (c.down ? " down " : " move ") +
                     std::to_string(c.buttons));
        FakeWindow* w =
            std::string_view(c.window) == "Form3" ? splash.splash() : s.windows.find("Form2");
        ASSERT_NE(w, nullptr);
        // Puts the cursor back first, so that a hand left over from the case before cannot pass
        // for the result of this one.
        w->mouseMove(c.control, kLeftButton); // a held button: the usual cursor
        ASSERT_FALSE(w->handCursor);
        if (c.down)
            w->mouseDown(c.control, c.buttons);
        else
            w->mouseMove(c.control, c.buttons);
        EXPECT_EQ(w->handCursor, c.hand);
    }
}

TEST(Links, OnlyWebAddressesAreOpenedOrNavigated) {
    struct Case {
        const char* ini;
        std::string homepage, forum, signature; // what is opened; "" for nothing
    } cases[] = {
        {"", WebAddresses{}.homepage.text(), WebAddresses{}.forum.text(),
         WebAddresses{}.signature.text()},
        {"[web]\r\nforum=https://forum.example.org/p\r\nsignature=http://127.0.0.1:8080/s?a=1\r\n",
         WebAddresses{}.homepage.text(), "https://forum.example.org/p",
         "http://127.0.0.1:8080/s?a=1"},
        {"[web]\r\nhomepage=javascript:alert(1)\r\nforum=file:///etc/passwd\r\n"
         "signature=C:\\Windows\\notepad.exe\r\n",
         WebAddresses{}.homepage.text(), WebAddresses{}.forum.text(),
         WebAddresses{}.signature.text()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Started s(c.ini);
        s.splash()->click("Image1");
        FakeWindow& main = s.handOver();
        main.click("Command4");
        FakeWindow* help = s.windows.find("Form2");
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text("Label8"), c.homepage) << "the label shows what it opens";
        help->click("Label8");
        help->click("Label4");
        help->click("Label7"); // no link
        dropSkinCalls(s.desktop.log);
        EXPECT_EQ(s.desktop.log,
                  (Log{"open " + c.homepage, "open " + c.homepage, "open " + c.forum}));
        main.click("Command2");
        FakeWindow* page = s.windows.find("Form4");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->page, c.signature);
        EXPECT_TRUE(help->shown()) << "the links leave the help window open";
        s.desktop.log.clear();
        page->click("Command2");
        EXPECT_EQ(s.desktop.log, Log{"open " + c.signature}) << "the page in the user's browser";
    }
}

TEST(SecondaryWindows, EachExistsOnceAndAShowBringsItForward) {
    Started s;
    FakeWindow& main = s.handOver();
    // Command2 opens the signature page and Command4 the help window; both must follow the same
    // rules, apart from the page that Form4 loads.
    for (const char* button : {"Command2", "Command4"}) {
        const std::string name = button == std::string_view("Command2") ? "Form4" : "Form2";
        SCOPED_TRACE(name);
        s.windows.log.clear();
        // The first click loads the window and the second must find it open, so the log may hold a
        // single load.
        main.click(button);
        main.click(button);
        FakeWindow* w = s.windows.find(name);
        ASSERT_NE(w, nullptr);
        Log expected{"load " + name};
        if (name == "Form4")
            expected.push_back("navigate Form4.WebBrowser1");
        expected.push_back("raise " + name);
        EXPECT_EQ(s.windows.log, expected) << "one load, one page; the second show raises it";
        EXPECT_EQ(w->focus, name == "Form2" ? "Command1" : "WebBrowser1")
            << "the first in the tab order that takes the focus";

        // Minimised, it comes back the same way.
        w->userMinimise();
        // Cleared after the minimise, so that the log shows what the click alone does: a restore,
        // with no new load and no second navigation.
        s.windows.log.clear();
        main.click(button);
        EXPECT_EQ(s.windows.log, (Log{"restore " + name}));

        // 关闭 destroys it; the next show loads it, and the page, anew.
        w->click("Command1");
        EXPECT_EQ(s.windows.find(name), nullptr);
        s.windows.log.clear();
        main.click(button);
        ASSERT_NE(s.windows.find(name), nullptr);
        // Only the first entry is compared, as the rest of a fresh load was checked above.
        EXPECT_EQ(s.windows.log.front(), "load " + name);
    }
    EXPECT_FALSE(s.windows.exitCode().has_value());
}

TEST(SecondaryWindows, TheyOutliveTheMainWindowAndTheProgramEndsWithTheLast) {
    Started s;
    FakeWindow& main = s.handOver();
    main.click("Command4");
    main.click("Command2");
    main.setText("Text1", "saved at the main window's close");
    main.click("Command3"); // to the tray: the others stay
    EXPECT_TRUE(s.windows.find("Form2")->shown());

    // The main window's close writes the files at once and leaves the others open.
    s.windows.find("Form1")->close();
    // The forum link is clicked with the main window already closed: the help window must not
    // depend on it.
    s.windows.find("Form2")->click("Label4");
    // Read while two windows are still open, which shows that the save belongs to the main
    // window's close and not to the end of the program.
    EXPECT_EQ(readBytes(s.folder.path / "brisvan" / "xinglu1.txt"),
              "saved at the main window's close\r\n");
    EXPECT_FALSE(s.windows.exitCode().has_value());
    // The exit code stays unset until no window is left: Form4 goes first and Form2 still holds
    // the program.
    s.windows.find("Form4")->click("Command1");
    EXPECT_FALSE(s.windows.exitCode().has_value());
    s.windows.find("Form2")->click("Command1");
    EXPECT_EQ(s.windows.exitCode(), 0) << "the last window closed";
}

// Unlike the main window's close, the exit in the tray menu does not wait for the other windows.
TEST(SecondaryWindows, ExitFromTheTrayEndsTheProgramWithThemOpen) {
    Started s;
    FakeWindow& main = s.handOver();
    main.click("Command4");
    main.click("Command3");
    main.click("F02");
    EXPECT_EQ(s.windows.exitCode(), 0);
}

TEST(SecondaryWindows, ASignaturePageThatCannotBeShownLeavesTheProgramRunning) {
    Started s;
    FakeWindow& main = s.handOver();
    s.windows.canCreateBrowser = false;
    // Drops the skin calls of the hand-over, so that the one entry counted below is the message.
    s.desktop.log.clear();
    main.setText("Text1", "kept");
    main.click("Command2");
    // A window that failed to load must not stay behind, or the later try would find it and raise
    // it instead of loading it.
    EXPECT_EQ(s.windows.find("Form4"), nullptr);
    ASSERT_EQ(s.desktop.log.size(), 1u);
    EXPECT_NE(s.desktop.log[0].find("无法打开个性签名大全窗口"), std::string::npos)
        << s.desktop.log[0];
    EXPECT_FALSE(s.windows.exitCode().has_value());
    EXPECT_EQ(main.text("Text1"), "kept");
    s.windows.canCreateBrowser = true;
    main.click("Command2");
    EXPECT_NE(s.windows.find("Form4"), nullptr) << "a later try may work";
}

// On Linux the page runs in the browser helper, which may end under it.
TEST(SecondaryWindows, ASignaturePageWhoseBrowserEndsIsToldOf) {
    Started s;
    FakeWindow& main = s.handOver();
    main.click("Command2");
    ASSERT_NE(s.windows.find("Form4"), nullptr);
    s.desktop.log.clear();
    s.program.form1().form4().onBrowserEnded("网页辅助程序 xinglu-tail-web 意外退出");
    EXPECT_EQ(s.desktop.log, Log{"message [" + std::string(kAppTitle) +
                                 "] 无法打开个性签名大全窗口：网页辅助程序 xinglu-tail-web "
                                 "意外退出\n\n程序照常运行，小尾巴不受影响。"});
}

// The main window is not loaded yet, so there is nothing to bring forward; the call must neither
// load it early nor close the splash, and the hand-over then goes on as usual.
TEST(SecondaryWindows, AnotherStartDuringTheSplashChangesNothing) {
    Started first;
    first.program.form1().comeForward([] {});
    EXPECT_NE(first.splash(), nullptr);
    EXPECT_EQ(first.main(), nullptr);
    EXPECT_TRUE(first.handOver().shown());
}

TEST(Skin, AttachedBeforeTheTailFilesAreRead) {
    Started s;
    // A tail file that cannot be read stops the start: its message comes after
    // the skin's two calls.
    fs::create_directories(s.folder.path / "brisvan" / "xinglu1.txt");
    s.handOver();
    const std::string data = s.data();
    // Three entries for the skin, its load and the two calls, and then the message. The size is
    // asserted first because the entries are read by index.
    ASSERT_EQ(s.desktop.log.size(), 4u);
    EXPECT_EQ(s.desktop.log[0], "skin load " + data + "/SkinH");
    EXPECT_EQ(s.desktop.log[1], "SkinH_Attach");
    EXPECT_EQ(s.desktop.log[2], "SkinH_AttachEx '" + data + "/SkinH.she' ''");
    EXPECT_NE(s.desktop.log[3].find("xinglu1.txt"), std::string::npos) << s.desktop.log[3];
    EXPECT_TRUE(s.desktop.notes.empty());
}

TEST(Skin, WithoutAUsableLibraryTheLoadGoesOnAndSaysWhyOnce) {
    for (FakeDesktop::Skin skin : {FakeDesktop::Skin::Missing, FakeDesktop::Skin::LacksAttachEx}) {
        Started s;
        s.desktop.skin = skin;
        fs::create_directories(s.folder.path / "brisvan");
        writeBytes(s.folder.path / "brisvan" / "xinglu2.txt", "slot two\r\n");
        FakeWindow& main = s.handOver();
        EXPECT_TRUE(main.shown());
        EXPECT_EQ(main.text("Text2"), "slot two");
        // The user is told, without the load waiting for the notice to be read.
        ASSERT_EQ(s.desktop.log.size(), 2u);
        EXPECT_EQ(s.desktop.log[0], "skin load " + s.data() + "/SkinH");
        EXPECT_TRUE(
            s.desktop.log[1].starts_with("notice [" + std::string(kAppTitle) + "] 皮肤没有加载"))
            << s.desktop.log[1];
        EXPECT_NE(s.desktop.log[1].find("SkinH"), std::string::npos) << "with the reason";
        ASSERT_EQ(s.desktop.notes.size(), 1u);
        EXPECT_NE(s.desktop.notes[0].find("SkinH"), std::string::npos) << s.desktop.notes[0];
        main.click("Command4");
        EXPECT_EQ(s.desktop.notes.size(), 1u) << "said once";
        EXPECT_EQ(s.desktop.log.size(), 2u) << "told once";
    }
}

} // namespace
} // namespace tail
