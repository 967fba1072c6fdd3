// Windows with a browser run in the browser helper: here the helper is a shell
// script that records its input and answers as the real one does.
#include "platform/x11/qt_window_system.h"
#include "temp_folder.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace tail {
namespace {

namespace fs = std::filesystem;

// The browser control is what sends a window to the helper. It ends at 3000 and the button runs
// from 3100 to 3500, inside the client height of 3600.
constexpr std::array kBrowserControls = [] {
    ControlDef browser{}, button{};
    browser.kind = ControlKind::Browser;
    browser.name = "WebBrowser1";
    browser.rect = {0, 0, 3000, 3000};
    button.kind = ControlKind::Button;
    button.name = "Command1";
    button.caption = "关闭";
    button.rect = {0, 3100, 1000, 400};
    return std::array{browser, button};
}();

const WindowDef kBrowserWindow{.name = "BrowserForm",
                               .caption = "browser",
                               .clientWidth = 3000,
                               .clientHeight = 3600,
                               .controls = kBrowserControls};

// Has no browser control, so it loads before any helper script has been set.
const WindowDef kPlainWindow{.name = "PlainForm",
                             .caption = "plain",
                             .clientWidth = 1500,
                             .clientHeight = 1500,
                             .controls = {}};

// The last word of the query is what the tests search for in captured error output, to find an
// address that got through.
constexpr const char* kAddress = "https://signatures.example.com/app?bd_sig=secret";

// Sends its page on load, closes on Command1, as the signature page window does.
struct PageHandler : WindowHandler {
    Window* window = nullptr;
    std::vector<std::string> events;
    void onLoad(Window& w) override {
        window = &w;
        w.navigate("WebBrowser1", WebAddress::parse(kAddress).value());
    }
    void onUnload() override {
        events.push_back("unload");
        window = nullptr;
    }
    void onClick(std::string_view c) override {
        events.push_back("click " + std::string(c));
        if (c == "Command1")
            window->close();
    }
    // The window is still loaded while the handler tells of the end.
    void onBrowserEnded(std::string_view why) override {
        events.push_back("ended " + std::string(why) + (window ? "" : " after the unload"));
    }
    void onResize() override {
        const char* names[] = {"normal", "minimised", "hidden"};
        events.push_back(std::string("resize ") + names[static_cast<int>(window->state())]);
    }
};

class BrowserProxyTest : public ::testing::Test {
  protected:
    // Declared before input, whose initialiser needs its path. Members are destroyed in reverse
    // order, so the folder also outlives windows.
    TempFolder folder;
    fs::path input = folder.path / "input";
    QtWindowSystem windows{"test"};
    PageHandler handler;

    // A helper that records its arguments and input lines, runs `answers` (shell
    // case branches) on each line, and writes the address to its error output.
    void helper(const std::string& answers, const std::string& interpreter = "/bin/sh") {
        const fs::path script = folder.path / "helper";
        // Input is appended, so helpers started one after another add to one record. `IFS=` and
        // `-r` keep blanks and backslashes as they were sent. The loop ends when the script's
        // input closes. An interpreter that does not exist gives a file that is present but cannot
        // be run.
        writeBytes(script, "#!" + interpreter +
                               "\n"
                               "echo \"args $*\" >> '" +
                               input.string() +
                               "'\n"
                               "while IFS= read -r line; do\n"
                               "  echo \"$line\" >> '" +
                               input.string() +
                               "'\n"
                               "  echo \"$line\" >&2\n"
                               "  case \"$line\" in\n" +
                               answers +
                               "\n  esac\n"
                               "done\n");
        // The script is started as a program, so it needs the execute permission that a newly
        // written file lacks.
        fs::permissions(script, fs::perms::owner_all);
        windows.setHelperPath(script.string());
    }
    // Empty until the helper has written its first line, so it can be polled from the start.
    std::string received() { return fs::exists(input) ? readBytes(input) : ""; }
    // The message boxes on the screen.
    static std::vector<QMessageBox*> messageBoxes() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                boxes.push_back(box);
        return boxes;
    }
    // Runs the event loop while it waits, which lets the helper's output and exit be handled; it
    // gives up after 10 seconds.
    bool waitFor(std::function<bool()> done) { return QTest::qWaitFor(done, 10000); }
};

// One full round: `show` is answered with a state and a click, the handler closes the window on
// that click, `close` goes to the helper, and its `closed` brings the unload.
TEST_F(BrowserProxyTest, TheHelperGetsTheWindowsCommandsAndItsClicksReachTheHandler) {
    helper("    show) echo 'state normal 1500 3000'; echo 'click Command1' ;;\n"
           "    close) echo closed; exit 0 ;;");
    testing::internal::CaptureStderr();
    Window& w = windows.load(kBrowserWindow, handler);
    w.show();
    ASSERT_TRUE(waitFor([&] { return !handler.window; })) << received();
    EXPECT_EQ(handler.events,
              (std::vector<std::string>{"resize normal", "click Command1", "unload"}));
    // `navigate` comes before `show` because onLoad sends it during load. Comparing the whole
    // record also shows that no other command was sent.
    const std::string expected =
        std::string("args BrowserForm\nnavigate WebBrowser1 ") + kAddress + "\nshow\nclose\n";
    EXPECT_TRUE(waitFor([&] { return received() == expected; })) << received();
    ASSERT_TRUE(waitFor([&] { return windows.exitCode().has_value(); }));
    EXPECT_EQ(windows.exitCode(), 0) << "the last window is gone";
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("secret"), std::string::npos)
        << "the helper's error output never shows the address";
}

TEST_F(BrowserProxyTest, TheStateAndPlaceAreTheHelpersLastReport) {
    helper("    show) echo 'state normal 1500 3000' ;;\n"
           "    minimise) echo 'state minimised 1500 3000' ;;");
    Window& w = windows.load(kBrowserWindow, handler);
    // Calling load alone does not change the state; it stays hidden until the helper reports one.
    EXPECT_EQ(w.state(), WindowState::Hidden);
    w.show();
    ASSERT_TRUE(waitFor([&] { return !handler.events.empty(); }));
    EXPECT_EQ(w.position(), (TwipsPoint{1500, 3000}));
    w.minimise();
    // Waiting for the second event matters: minimise() only asks, and the state changes when the
    // helper's answer arrives.
    ASSERT_TRUE(waitFor([&] { return handler.events.size() == 2; }));
    EXPECT_EQ(handler.events.back(), "resize minimised");
    EXPECT_EQ(w.state(), WindowState::Minimised);
}

TEST_F(BrowserProxyTest, AHelperThatEndsUnaskedIsToldOnceAndTheWindowGoesAfterTheHandler) {
    struct Case {
        const char* name;
        const char* answers;
        const char* interpreter;
        const char* told; // why the message gives, none for a window the user closed
    } cases[] = {
        {"ClosedByTheUser", "    show) echo closed; exit 0 ;;", "/bin/sh", nullptr},
        {"Failed", "    show) exit 3 ;;", "/bin/sh", "出错退出（代码 3）"},
        {"Crashed", "    show) kill -9 $$ ;;", "/bin/sh", "意外退出"},
        {"CouldNotStart", "", "/nonexistent/sh", "无法启动"},
    };
    // The main window stays open: the program goes on after each page window.
    WindowHandler main;
    windows.load(kPlainWindow, main);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHandler page;
        helper(c.answers, c.interpreter);
        testing::internal::CaptureStderr();
        windows.load(kBrowserWindow, page).show();
        EXPECT_TRUE(waitFor([&] { return !page.window; }));
        std::vector<std::string> expected{"unload"};
        if (c.told)
            expected.insert(expected.begin(), std::string("ended 网页辅助程序 helper ") + c.told);
        EXPECT_EQ(page.events, expected) << "told once, before the unload";
        QCoreApplication::processEvents();
        EXPECT_TRUE(messageBoxes().empty()) << "the handler tells the user";
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("secret"), std::string::npos) << err;
    }
}

TEST_F(BrowserProxyTest, TheOtherControlsLiveInTheHelper) {
    helper("    *) ;;");
    Window& w = windows.load(kBrowserWindow, handler);
    EXPECT_THROW(w.text("Command1"), std::logic_error);
    EXPECT_THROW(w.setEnabled("Command1", false), std::logic_error);
    EXPECT_THROW(w.text("Nothing"), std::out_of_range);
    EXPECT_THROW(w.navigate("Command1", WebAddress::parse(kAddress).value()), std::out_of_range);
    EXPECT_THROW(w.navigate("Nothing", WebAddress::parse(kAddress).value()), std::out_of_range);
}

} // namespace
} // namespace tail
