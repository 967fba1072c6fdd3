#pragma once
// One set of cases for every window system: the same table and the same calls
// behave alike on the fake, on Qt and on Win32. A desktop's test program gives
// a harness that knows how a user acts on its windows, then instantiates:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowSystemCases, QtHarness);
#include "forms/control_builders.h"
#include "platform/window_def.h"
#include "platform/window_system.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tail::conformance {

// A window with one control of every kind: a panel holding a label, a button
// and a line; a timer; a menu with two entries; a one-line text box the tab
// order skips.
inline constexpr std::array kTestControls = [] {
    using namespace build;
    ControlDef box = control(K::TextBox, "Text1", "", {120, 120, 3000, 1000}, 0);
    box.multiLine = true;
    return std::array{
        box,
        button("Command1", "按钮", {120, 1200, 1500, 400}, 1),
        control(K::CheckBox, "Check1", "选项", {1800, 1200, 1500, 400}, 2),
        label("Label1", "标签", {120, 1700, 1500, 300}),
        image("Image1", "", {3300, 120, 900, 900}),
        picture("Picture1", "", {120, 2100, 4200, 1800}, -1),
        label("Label2", "面板里的标签", {150, 150, 1800, 300}, "Picture1"),
        button("Command2", "面板里的按钮", {2100, 150, 1800, 400}, 3, "Picture1"),
        control(K::Line, "Line1", "", {2000, 0, 0, 1800}, -1, "Picture1"),
        timer("Timer1", 1000),
        timer("Timer2", 1000),
        menu("Menu1", "菜单"),
        menu("Menu1a", "第一项", "Menu1"),
        menu("Menu1b", "第二项", "Menu1"),
        control(K::TextBox, "Text2", "一行", {1800, 1650, 2400, 400}),
    };
}();

inline const WindowDef kTestWindow{
    .name = "TestForm",
    .caption = "window system cases",
    .clientWidth = 4500,
    .clientHeight = 4200,
    .controls = kTestControls,
};

// A window with a browser, and a button beside it.
inline constexpr std::array kBrowserControls{
    build::control(ControlKind::Browser, "WebBrowser1", "", {0, 0, 3000, 3000}, 0),
    build::button("Command1", "关闭", {0, 3100, 1000, 400}, 1),
};

inline const WindowDef kBrowserTestWindow{.name = "BrowserForm",
                                          .caption = "browser",
                                          .clientWidth = 3000,
                                          .clientHeight = 3600,
                                          .controls = kBrowserControls};

// Records what the window system told the handler; a click on Command1 can be
// made to throw.
struct RecordingHandler : WindowHandler {
    Window* window = nullptr;
    std::vector<std::string> events;
    bool throwOnClick = false;
    std::function<void()> command1; // what a click on Command1 does besides
    void onLoad(Window& w) override {
        window = &w;
        events.push_back("load");
        w.setEnabled("Timer2", false); // a timer stopped in the load never starts
    }
    void onUnload() override { events.push_back("unload"); }
    void onClick(std::string_view c) override {
        events.push_back("click " + std::string(c));
        if (throwOnClick && c == "Command1")
            throw std::runtime_error("handler failed on purpose");
        if (command1 && c == "Command1")
            command1();
    }
    void onTimer(std::string_view t) override { events.push_back("timer " + std::string(t)); }
    void onChange(std::string_view c) override {
        events.push_back("change " + std::string(c) + " '" + window->text(c) + "'");
    }
    void onResize() override {
        const char* names[] = {"normal", "minimised", "hidden"};
        events.push_back(std::string("resize ") + names[static_cast<int>(window->state())]);
    }
    void onTrayIcon(TrayMouse) override { events.push_back("tray"); }
    // Label1 acts like a link: the hand cursor on a move without buttons.
    void onMouseDown(std::string_view c, int buttons) override {
        events.push_back("down " + std::string(c) + " " + std::to_string(buttons));
    }
    void onMouseMove(std::string_view c, int buttons) override {
        events.push_back("move " + std::string(c) + " " + std::to_string(buttons));
        if (c == "Label1" && buttons == 0)
            window->showHandCursor();
    }
    // The events but mouse presses and moves, which a desktop's real click brings along.
    std::vector<std::string> withoutMouse() const {
        std::vector<std::string> kept;
        for (const auto& e : events)
            if (!e.starts_with("down ") && !e.starts_with("move "))
                kept.push_back(e);
        return kept;
    }
};

// What a desktop's test program gives the cases. Pixels are at 96 dots per inch.
struct Harness {
    virtual ~Harness() = default;
    virtual WindowSystem& system() = 0;
    // Lets the window system handle what is pending.
    virtual void settle() {}
    // The user's left click on a control; on a menu entry, choosing it.
    virtual void click(Window& window, std::string_view control) = 0;
    // Whether the timer ticks now; fires it once when it does.
    virtual bool timerRunning(Window& window, std::string_view timer) = 0;
    // The control's rectangle in pixels, from the window's client area's corner.
    struct Rect {
        int left, top, width, height;
        bool operator==(const Rect&) const = default;
    };
    virtual Rect placeOf(Window& window, std::string_view control) = 0;
    // The message and exit code of the failure that ended the program; nullopt
    // when the program was not ended by one.
    virtual std::optional<std::pair<std::string, int>> failure() = 0;
    // The user presses a mouse button over a control, or moves the pointer over it
    // holding `buttons` (kLeftButton...), at the control's centre.
    virtual void mouseDown(Window& window, std::string_view control, int button) = 0;
    virtual void mouseMove(Window& window, std::string_view control, int buttons) = 0;
    // Whether the pointer shows the hand cursor now.
    virtual bool handCursor(Window& window) = 0;
    // The user types `keys` (ASCII) into the text box, at the end of its text: the
    // user first clicks into it, and the keys go where the focus is then.
    virtual void type(Window& window, std::string_view control, std::string_view keys) = 0;
    // The control with the keyboard focus in the window, "" for none.
    virtual std::string focused(Window& window) = 0;
    // The user presses Tab in the window.
    virtual void pressTab(Window& window) = 0;
    // The code the program ends with, once it is ending.
    virtual std::optional<int> exitCode() = 0;
    // Lets the program run until it ends; the code it ends with (-1: it did not end).
    virtual int programEnd() = 0;
    // How many icons of the window the notification area shows; it may remove them.
    virtual int trayIcons(Window& window) = 0;
    // Makes a window with a browser impossible to build; false where it cannot.
    virtual bool breakBrowsers() = 0;
    // Makes windows with a browser loadable; false where they cannot be. A browser
    // window's helper, where there is one, reports each change of state.
    virtual bool browserWindows() = 0;
    // Lets the window system work until `done` holds, for a while at most.
    virtual bool waitUntil(const std::function<bool()>& done) = 0;
};

template <class H> class WindowSystemCases : public ::testing::Test {
  protected:
    H harness;
    RecordingHandler handler;
    Window& window = harness.system().load(kTestWindow, handler);
};

TYPED_TEST_SUITE_P(WindowSystemCases);

TYPED_TEST_P(WindowSystemCases, NamesTheTableLacksAreErrors) {
    Window& w = this->window;
    EXPECT_THROW(w.text("Nothing"), std::out_of_range);
    EXPECT_THROW(w.setText("Nothing", "x"), std::out_of_range);
    EXPECT_THROW(w.value("Nothing"), std::out_of_range);
    EXPECT_THROW(w.setEnabled("Nothing", false), std::out_of_range);
    EXPECT_THROW(w.setFocus("Nothing"), std::out_of_range);
    EXPECT_THROW(w.popupMenu("Nothing"), std::out_of_range);
    // A property the control's kind lacks is an error too.
    EXPECT_THROW(w.value("Label1"), std::out_of_range);
    EXPECT_THROW(w.setValue("Command1", 1), std::out_of_range);
    EXPECT_THROW(w.setReadOnly("Command1", true), std::out_of_range);
    EXPECT_THROW(w.text("Timer1"), std::out_of_range);
    EXPECT_THROW(w.text("Picture1"), std::out_of_range);
    EXPECT_THROW(w.setFocus("Label1"), std::out_of_range);
    EXPECT_THROW(w.popupMenu("Command1"), std::out_of_range);
    EXPECT_THROW(w.popupMenu("Menu1a"), std::out_of_range);
    EXPECT_THROW(w.navigate("Label1", WebAddress::parse("https://example.org/").value()),
                 std::out_of_range);
    EXPECT_THROW(w.navigate("Nothing", WebAddress::parse("https://example.org/").value()),
                 std::out_of_range);
}

TYPED_TEST_P(WindowSystemCases, TextsAndCaptions) {
    Window& w = this->window;
    for (std::string text : {"", "一\r\n二\r\n", "lone\nLF", "末尾\r\n"}) {
        w.setText("Text1", text);
        EXPECT_EQ(w.text("Text1"), text);
    }
    w.setText("Text1", std::string("before\0after", 12));
    EXPECT_EQ(w.text("Text1"), "beforeafter") << "a text box holds no NUL";
    EXPECT_EQ(w.text("Label2"), "面板里的标签");
    EXPECT_EQ(w.text("Menu1b"), "第二项");
    w.setText("Command2", "改了");
    EXPECT_EQ(w.text("Command2"), "改了");
}

TYPED_TEST_P(WindowSystemCases, ClicksReachTheHandlerFromEveryClickableKind) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    for (auto name :
         {"Command1", "Check1", "Label1", "Image1", "Picture1", "Label2", "Command2", "Menu1b"}) {
        this->handler.events.clear();
        this->harness.click(w, name);
        EXPECT_EQ(this->handler.withoutMouse(),
                  std::vector<std::string>{"click " + std::string(name)});
    }
    EXPECT_EQ(w.value("Check1"), 1) << "a click ticks the box before the handler runs";
    this->handler.events.clear();
    w.setEnabled("Command1", false);
    this->harness.click(w, "Command1");
    EXPECT_TRUE(this->handler.withoutMouse().empty()) << "a disabled button takes no click";
    w.setEnabled("Command2", false);
    this->harness.click(w, "Command2");
    EXPECT_EQ(this->handler.withoutMouse(), std::vector<std::string>{"click Picture1"})
        << "inside a panel, the panel takes a disabled control's click";
}

TYPED_TEST_P(WindowSystemCases, PanelsPlaceTheirControls) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    using Rect = Harness::Rect;
    // Picture1 at (8, 140); inside it Command2 at (140, 10) and Line1 at (133, 0).
    EXPECT_EQ(this->harness.placeOf(w, "Picture1"), (Rect{8, 140, 280, 120}));
    EXPECT_EQ(this->harness.placeOf(w, "Command2"), (Rect{148, 150, 120, 27}));
    const Rect line = this->harness.placeOf(w, "Line1");
    EXPECT_EQ(line.left, 141);
    EXPECT_EQ(line.top, 140);
    EXPECT_EQ(line.width, 1) << "a vertical line is one pixel wide";
    EXPECT_EQ(line.height, 120);
}

TYPED_TEST_P(WindowSystemCases, TimersStartOnceTheLoadIsDone) {
    Window& w = this->window;
    EXPECT_TRUE(this->harness.timerRunning(w, "Timer1"));
    EXPECT_FALSE(this->harness.timerRunning(w, "Timer2")) << "stopped in the load";
    w.setEnabled("Timer2", true);
    EXPECT_TRUE(this->harness.timerRunning(w, "Timer2"));
    w.setEnabled("Timer1", false);
    EXPECT_FALSE(this->harness.timerRunning(w, "Timer1"));
}

TYPED_TEST_P(WindowSystemCases, StateAndPosition) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    EXPECT_EQ(w.state(), WindowState::Normal);
    EXPECT_EQ(this->handler.events.back(), "resize normal") << "the first show";
    w.move({1500, 1200});
    this->harness.settle();
    EXPECT_EQ(w.position(), (TwipsPoint{1500, 1200}));
    this->handler.events.clear();
    w.minimise();
    this->harness.settle();
    EXPECT_EQ(w.state(), WindowState::Minimised);
    EXPECT_EQ(this->handler.events, std::vector<std::string>{"resize minimised"});
    w.hide();
    this->harness.settle();
    EXPECT_EQ(w.state(), WindowState::Hidden);
    this->handler.events.clear();
    w.restore();
    this->harness.settle();
    EXPECT_EQ(w.state(), WindowState::Normal);
    EXPECT_EQ(this->handler.events, std::vector<std::string>{"resize normal"});
    EXPECT_EQ(w.position(), (TwipsPoint{1500, 1200})) << "back where it stood";
}

TYPED_TEST_P(WindowSystemCases, AnExceptionFromAHandlerEndsTheProgramWithAMessage) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    this->handler.throwOnClick = true;
    this->harness.click(w, "Command1");
    const auto failure = this->harness.failure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->first.find("handler failed on purpose"), std::string::npos)
        << failure->first;
    EXPECT_EQ(failure->second, 1);
}

TYPED_TEST_P(WindowSystemCases, CloseRunsTheUnloadOnce) {
    this->window.close();
    this->window.close();
    EXPECT_EQ(this->handler.events, (std::vector<std::string>{"load", "unload"}));
}

// The splash closes itself and loads the main window from one handler.
TYPED_TEST_P(WindowSystemCases, TheProgramEndsOnlyWhenNoWindowIsLeftAfterTheHandler) {
    WindowSystem& system = this->harness.system();
    RecordingHandler first, second;
    first.command1 = [&] {
        first.window->close();
        system.load(kTestWindow, second).show();
    };
    Window& splash = system.load(kTestWindow, first);
    this->window.close();
    splash.show();
    this->harness.settle();
    this->harness.click(splash, "Command1");
    this->harness.settle();
    EXPECT_FALSE(this->harness.exitCode()) << "the second window was loaded in time";
    // Run while the program runs, as the code it ends with is the loop's.
    system.singleShot(0, [&] { second.window->close(); });
    EXPECT_EQ(this->harness.programEnd(), 0);
}

// The user closes the last window with the window manager: no handler runs around
// that close, and the program ends at once.
TYPED_TEST_P(WindowSystemCases, TheLastWindowClosedOutsideAHandlerEndsTheProgram) {
    this->window.show();
    this->harness.settle();
    this->window.close();
    EXPECT_EQ(this->harness.programEnd(), 0);
}

TYPED_TEST_P(WindowSystemCases, TheFirstExitCounts) {
    WindowSystem& system = this->harness.system();
    system.singleShot(0, [&] {
        this->window.close(); // and the last window goes
        system.exit(3);
        system.exit(5);
    });
    EXPECT_EQ(this->harness.programEnd(), 3);
    EXPECT_EQ(this->harness.exitCode(), 3);
}

TYPED_TEST_P(WindowSystemCases, ATrayIconAddedTwiceIsShownOnce) {
    Window& w = this->window;
    const bool shown = w.addTrayIcon("已最小化到托盘");
    EXPECT_EQ(w.addTrayIcon("已最小化到托盘"), shown);
    EXPECT_EQ(this->harness.trayIcons(w), shown ? 1 : 0);
}

TYPED_TEST_P(WindowSystemCases, ACheckBoxGreyedReadsBackTwoAndAClickTicksIt) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    for (int value : {1, 2, 0, 2}) {
        w.setValue("Check1", value);
        EXPECT_EQ(w.value("Check1"), value);
    }
    for (int value : {1, 0, 1}) {
        this->harness.click(w, "Check1");
        EXPECT_EQ(w.value("Check1"), value) << "a click ticks a greyed box, then toggles it";
    }
    EXPECT_THROW(w.setValue("Check1", 3), std::out_of_range);
    EXPECT_EQ(w.value("Check1"), 1);
}

TYPED_TEST_P(WindowSystemCases, TheFirstShowFocusesTheFirstEnabledControlInTheTabOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> disabled;
        const char* focused;
    } cases[] = {
        {"AllEnabled", {}, "Text1"},
        {"FirstDisabled", {"Text1"}, "Command1"},
        {"FirstTwoDisabled", {"Text1", "Command1"}, "Check1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler;
        Window& w = this->harness.system().load(kTestWindow, handler);
        for (const char* name : c.disabled)
            w.setEnabled(name, false);
        w.show();
        this->harness.settle();
        EXPECT_EQ(this->harness.focused(w), c.focused);
        w.close();
        this->harness.settle();
    }
}

TYPED_TEST_P(WindowSystemCases, SetFocusReachesAControlTheTabOrderSkipsButNoDisabledOne) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    w.setFocus("Text2");
    this->harness.settle();
    EXPECT_EQ(this->harness.focused(w), "Text2") << "tab index -1";
    w.setEnabled("Command1", false);
    w.setFocus("Command1");
    this->harness.settle();
    EXPECT_EQ(this->harness.focused(w), "Text2") << "a disabled control takes no focus";
    w.setFocus("Check1");
    this->harness.settle();
    EXPECT_EQ(this->harness.focused(w), "Check1");
}

TYPED_TEST_P(WindowSystemCases, TabWalksTheTabOrderPastDisabledControlsAndThoseItSkips) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    w.setEnabled("Check1", false);
    std::vector<std::string> walked;
    for (int i = 0; i < 4; ++i) {
        this->harness.pressTab(w);
        this->harness.settle();
        walked.push_back(this->harness.focused(w));
    }
    // Text2 (tab index -1) is never reached; from the panel's button back to the start.
    EXPECT_EQ(walked, (std::vector<std::string>{"Command1", "Command2", "Text1", "Command1"}));
}

TYPED_TEST_P(WindowSystemCases, MenuTextsChangeAndADisabledEntryTakesNoClick) {
    Window& w = this->window;
    w.setText("Menu1a", "改过的第一项");
    w.setText("Menu1", "改过的菜单");
    EXPECT_EQ(w.text("Menu1a"), "改过的第一项");
    EXPECT_EQ(w.text("Menu1"), "改过的菜单");
    EXPECT_EQ(w.text("Menu1b"), "第二项");
    w.show();
    this->harness.settle();
    this->handler.events.clear();
    this->harness.click(w, "Menu1a");
    this->harness.click(w, "Menu1b");
    EXPECT_EQ(this->handler.events, (std::vector<std::string>{"click Menu1a", "click Menu1b"}));
    this->handler.events.clear();
    w.setEnabled("Menu1a", false);
    this->harness.click(w, "Menu1a");
    EXPECT_EQ(this->handler.events, std::vector<std::string>{}) << "a greyed entry";
}

TYPED_TEST_P(WindowSystemCases, ReadOnlyAndDisabledTextBoxesTakeNoKeys) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    struct Case {
        const char* name;
        const char* box;
        bool readOnly, enabled;
    } cases[] = {
        {"ReadOnly", "Text1", true, true},
        {"Disabled", "Text1", false, false},
        {"OneLineReadOnly", "Text2", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.setText(c.box, "x");
        w.setReadOnly(c.box, c.readOnly);
        w.setEnabled(c.box, c.enabled);
        this->handler.events.clear();
        this->harness.type(w, c.box, "ab");
        this->harness.settle();
        EXPECT_EQ(w.text(c.box), "x");
        EXPECT_TRUE(this->handler.events.empty());
        w.setReadOnly(c.box, false);
        w.setEnabled(c.box, true);
        this->harness.type(w, c.box, "c");
        this->harness.settle();
        EXPECT_EQ(w.text(c.box), "xc") << "taken again";
    }
}

TYPED_TEST_P(WindowSystemCases, AnExceptionInASingleShotEndsTheProgramWithAMessage) {
    this->harness.system().singleShot(0, [] { throw std::runtime_error("timer failed"); });
    ASSERT_TRUE(this->harness.waitUntil([&] { return this->harness.failure().has_value(); }));
    const auto failure = this->harness.failure();
    EXPECT_NE(failure->first.find("timer failed"), std::string::npos) << failure->first;
    EXPECT_EQ(failure->second, 1);
}

TYPED_TEST_P(WindowSystemCases, AWindowThatCannotBeBuiltLeavesNothingBehind) {
    if (!this->harness.breakBrowsers())
        GTEST_SKIP() << "browsers cannot be made to fail here";
    RecordingHandler browser;
    EXPECT_THROW(this->harness.system().load(kBrowserTestWindow, browser), std::runtime_error);
    EXPECT_TRUE(browser.events.empty()) << "no load ran";
    this->harness.system().singleShot(0, [&] { this->window.close(); });
    EXPECT_EQ(this->harness.programEnd(), 0) << "no window is left";
}

// A window with a browser may live in another process: its controls are out of
// reach but for the page, and its state is what it last reported.
TYPED_TEST_P(WindowSystemCases, AWindowWithABrowserOffersOnlyItsPage) {
    if (!this->harness.browserWindows())
        GTEST_SKIP() << "no browser windows here";
    struct Page : WindowHandler {
        Window* window = nullptr;
        int unloads = 0;
        void onLoad(Window& w) override { window = &w; }
        void onUnload() override { ++unloads; }
    } page;
    Window& w = this->harness.system().load(kBrowserTestWindow, page);
    EXPECT_THROW(w.text("Command1"), std::logic_error);
    EXPECT_THROW(w.setText("Command1", "x"), std::logic_error);
    EXPECT_THROW(w.setEnabled("Command1", false), std::logic_error);
    EXPECT_THROW(w.setFocus("Command1"), std::logic_error);
    EXPECT_THROW(w.text("Nothing"), std::out_of_range);
    EXPECT_THROW(w.navigate("Command1", WebAddress::parse("https://example.org/").value()),
                 std::out_of_range);
    EXPECT_FALSE(w.addTrayIcon("tip"));
    w.navigate("WebBrowser1", WebAddress::parse("https://example.org/").value());
    w.close();
    w.close();
    EXPECT_EQ(page.unloads, 1);
}

TYPED_TEST_P(WindowSystemCases, TheWindowsOwnNameFocusesAWindowWithABrowserWithoutRestoringIt) {
    if (!this->harness.browserWindows())
        GTEST_SKIP() << "no browser windows here";
    WindowHandler page;
    Window& w = this->harness.system().load(kBrowserTestWindow, page);
    w.show();
    ASSERT_TRUE(this->harness.waitUntil([&] { return w.state() == WindowState::Normal; }));
    w.minimise();
    ASSERT_TRUE(this->harness.waitUntil([&] { return w.state() == WindowState::Minimised; }));
    w.setFocus("BrowserForm");
    // A helper's report of the move comes after any the focus brought. (A window
    // that is minimised on the desktop reports the desktop's place.)
    w.move({1500, 1500});
    this->harness.waitUntil([&] {
        return w.position() == TwipsPoint{1500, 1500} || w.state() != WindowState::Minimised;
    });
    EXPECT_EQ(w.state(), WindowState::Minimised) << "the focus restores no window";
    w.close();
}

TYPED_TEST_P(WindowSystemCases, MousePressesAndMovesReachTheHandlerWithTheButtons) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    struct Case {
        const char* control;
        bool down;
        int buttons;
        const char* event;
    } cases[] = {
        {"Label1", true, kLeftButton, "down Label1 1"},
        {"Label1", true, kRightButton, "down Label1 2"},
        {"Label1", true, kMiddleButton, "down Label1 4"},
        {"Image1", false, 0, "move Image1 0"},
        {"Image1", false, kLeftButton, "move Image1 1"},
        {"Picture1", false, kRightButton, "move Picture1 2"},
        {"Label2", false, 0, "move Label2 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        this->handler.events.clear();
        if (c.down)
            this->harness.mouseDown(w, c.control, c.buttons);
        else
            this->harness.mouseMove(w, c.control, c.buttons);
        // A press comes after the move that brought the pointer there.
        const auto& events = this->handler.events;
        const std::string kind = c.down ? "down " : "move ";
        auto first = std::find_if(events.begin(), events.end(),
                                  [&](const std::string& e) { return e.starts_with(kind); });
        ASSERT_NE(first, events.end());
        EXPECT_EQ(*first, c.event);
    }
    // Buttons, check boxes and text boxes have no mouse events of their own.
    this->handler.events.clear();
    this->harness.mouseMove(w, "Command1", 0);
    EXPECT_TRUE(this->handler.events.empty());
}

TYPED_TEST_P(WindowSystemCases, TheHandCursorLastsUntilTheNextMove) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    this->harness.mouseMove(w, "Label1", 0);
    EXPECT_TRUE(this->harness.handCursor(w)) << "the handler asked for it";
    this->harness.mouseMove(w, "Label1", kLeftButton);
    EXPECT_FALSE(this->harness.handCursor(w)) << "a move with a button held asks for none";
    this->harness.mouseMove(w, "Label1", 0);
    this->harness.mouseMove(w, "Label2", 0);
    EXPECT_FALSE(this->harness.handCursor(w)) << "over another label the usual cursor is back";
}

// A timer due after the program was told to end never runs: a program that is
// ending answers nobody (another start waits for it to end instead).
TYPED_TEST_P(WindowSystemCases, NoTimerRunsOnceTheProgramIsEnding) {
    WindowSystem& system = this->harness.system();
    const auto settleAWhile = [&](const bool& until) {
        for (int i = 0; i < 40 && !until; ++i) {
            this->harness.settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    bool before = false, after = false;
    system.singleShot(0, [&] { before = true; });
    settleAWhile(before);
    ASSERT_TRUE(before) << "a timer runs while the program goes on";
    system.singleShot(0, [&] { after = true; });
    system.exit(0);
    settleAWhile(after);
    EXPECT_FALSE(after);
}

TYPED_TEST_P(WindowSystemCases, EveryChangeOfATextBoxReachesTheHandlerOnce) {
    Window& w = this->window;
    w.show();
    this->harness.settle();
    auto& events = this->handler.events;
    events.clear();
    w.setText("Text1", "set");
    w.setText("Text1", "set");
    w.setText("Text1", "一\r\n二");
    w.setText("Command1", "no text box");
    EXPECT_EQ(events, (std::vector<std::string>{"change Text1 'set'", "change Text1 'set'",
                                                "change Text1 '一\r\n二'"}))
        << "each setText once, with its text in place, also when it is the same";
    w.setText("Text1", "");
    events.clear();
    this->harness.type(w, "Text1", "ab");
    this->harness.settle();
    EXPECT_EQ(events, (std::vector<std::string>{"change Text1 'a'", "change Text1 'ab'"}))
        << "each key typed";
}

REGISTER_TYPED_TEST_SUITE_P(
    WindowSystemCases, NamesTheTableLacksAreErrors, TextsAndCaptions,
    ClicksReachTheHandlerFromEveryClickableKind, PanelsPlaceTheirControls,
    TimersStartOnceTheLoadIsDone, StateAndPosition,
    AnExceptionFromAHandlerEndsTheProgramWithAMessage, CloseRunsTheUnloadOnce,
    TheProgramEndsOnlyWhenNoWindowIsLeftAfterTheHandler,
    TheLastWindowClosedOutsideAHandlerEndsTheProgram, TheFirstExitCounts,
    ATrayIconAddedTwiceIsShownOnce, ACheckBoxGreyedReadsBackTwoAndAClickTicksIt,
    TheFirstShowFocusesTheFirstEnabledControlInTheTabOrder,
    SetFocusReachesAControlTheTabOrderSkipsButNoDisabledOne,
    TabWalksTheTabOrderPastDisabledControlsAndThoseItSkips,
    MenuTextsChangeAndADisabledEntryTakesNoClick, ReadOnlyAndDisabledTextBoxesTakeNoKeys,
    AnExceptionInASingleShotEndsTheProgramWithAMessage, AWindowThatCannotBeBuiltLeavesNothingBehind,
    AWindowWithABrowserOffersOnlyItsPage,
    TheWindowsOwnNameFocusesAWindowWithABrowserWithoutRestoringIt,
    MousePressesAndMovesReachTheHandlerWithTheButtons, TheHandCursorLastsUntilTheNextMove,
    NoTimerRunsOnceTheProgramIsEnding, EveryChangeOfATextBoxReachesTheHandlerOnce);

} // namespace tail::conformance
