#pragma once
// Windows held as plain records of their controls' state, timers that a test
// fires by hand, and a log of what the windows did on the screen:
// {"minimise Form1", "tray add Form1 '星鹿仔贴吧小尾巴：已最小化到托盘'", "hide Form1"}.
#include "platform/window_def.h"
#include "platform/window_system.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tail {

struct FakeControl {
    const ControlDef* def = nullptr;
    std::string text;
    int value = 0;
    bool enabled = true;
    bool readOnly = false;
    long long due = -1; // a running timer's next tick on the clock, for runFor; else -1
};

class FakeWindowSystem;

class FakeWindow : public Window {
  public:
    // Where a minimised window reports itself, as Windows does.
    static constexpr TwipsPoint kMinimisedPosition{-480000, -480000};

    FakeWindow(FakeWindowSystem& system, const WindowDef& def, WindowHandler& handler);

    // What a user does, as a desktop tells the window of it; what reaches the
    // handler then is the portable Window's to decide. As on the desktops, a
    // disabled control's click or mouse event goes to the panel that holds it, if
    // any, and a click on a check box toggles it as Windows does (a greyed one to
    // unticked). A handler's exception ends the program, as on the desktops: the
    // system records the failure and exit code 1.
    void click(std::string_view control);
    void tick(std::string_view timer);
    // The user types `keys` at the end of a text box, one character at a time, each
    // told as a change; '\b' is Backspace. A disabled or read-only box takes none.
    void type(std::string_view control, std::string_view keys);
    void trayMouse(TrayMouse event);
    // Tab: the focus goes to the next enabled control in the tab order, from the
    // last back to the first.
    void pressTab();
    // A button pressed, or the pointer moved, over a control with mouse events.
    void mouseDown(std::string_view control, int buttons);
    void mouseMove(std::string_view control, int buttons);
    // The title-bar buttons; the user drags the window with the mouse.
    void userMinimise();
    void userClose();
    void userMove(TwipsPoint to) { position_ = to; }

    const FakeControl& control(std::string_view name) const;
    bool timerRunning(std::string_view timer) const;
    bool shown() const { return visible_; }
    std::string focus;
    std::optional<std::string> trayTip; // the icon's tip while it has one
    std::string poppedUp;               // the menu popped up last
    bool handCursor = false;            // the pointer shows the hand cursor
    std::string page;                   // the address the browser was sent to last

  protected:
    std::string controlText(const ControlDef& c) const override;
    void setControlText(const ControlDef& c, std::string_view text) override;
    int checkValue(const ControlDef& c) const override;
    void setCheckValue(const ControlDef& c, int value) override;
    void enableControl(const ControlDef& c, bool enabled) override;
    void startTimer(const ControlDef& timer) override;
    void stopTimer(const ControlDef& timer) override;
    void setTextReadOnly(const ControlDef& c, bool readOnly) override;
    void focusControl(const ControlDef& c) override;
    void focusWindow() override;
    void showWindow(bool first) override;
    void hideWindow() override;
    void destroyWindow() override;
    WindowState windowState() const override;
    void minimiseWindow() override;
    void restoreWindow() override;
    TwipsPoint windowPosition() const override;
    void moveWindow(TwipsPoint to) override;
    void navigateBrowser(const ControlDef& browser, std::string_view url) override;
    void setHandCursor(const ControlDef&) override { handCursor = true; }
    void usualCursor(const ControlDef&) override { handCursor = false; }
    void popUp(const ControlDef& menu) override;
    bool showTrayIcon(std::string_view tip) override;
    void hideTrayIcon() override;

  private:
    friend class FakeWindowSystem;
    FakeControl& at(std::string_view name);
    FakeControl& at(const ControlDef& c) { return controls_[indexOf(c)]; }
    const FakeControl& at(const ControlDef& c) const { return controls_[indexOf(c)]; }
    void record(std::string line);
    void mouse(std::string_view control, int buttons, bool down);

    FakeWindowSystem& system_;
    std::vector<FakeControl> controls_; // by the control's index in the definition
    bool visible_ = false;
    bool iconic_ = false;
    TwipsPoint position_{4000, 2000};
};

class FakeWindowSystem : public WindowSystem {
  public:
    void singleShot(int ms, std::function<void()> fn) override;
    long long monotonicMs() const override { return now_; }

    std::string failure; // the message of a handler's exception that ended the program
    bool hasTray = true; // the desktop has a notification area
    bool canCreateBrowser = true;
    std::vector<std::string> log;

    // The loaded window of that name, or nullptr.
    FakeWindow* find(std::string_view name);
    // Moves the clock `ms` milliseconds on, running the single-shot timers due meanwhile;
    // the windows' timers tick only when a test ticks them (FakeWindow::tick).
    void advance(int ms);
    // Moves the clock `ms` milliseconds on as a desktop's does: the single-shot timers
    // run when due, and each running window timer ticks every interval from when it
    // started (an enabled timer that was stopped starts anew). A timer that fell
    // behind, the program held up, ticks once, late, and goes on from there.
    void runFor(int ms);
    // The program is held up `ms` milliseconds: the clock moves on, and the timers due
    // meanwhile run late, at the next advance.
    void stall(int ms) { now_ += ms; }
    std::size_t pendingTimers() const { return timers_.size(); }

  protected:
    Window& build(const WindowDef& def, WindowHandler& handler) override;
    void quit(int code) override;
    void showFailure(std::string_view, const std::string& message) override { failure = message; }
    // Closed windows go once no handler of theirs can still run.
    void handlersReturned() override { closed_.clear(); }

  private:
    friend class FakeWindow;
    void runUntil(long long until, bool windowTimers);
    struct Pending {
        long long due;
        std::function<void()> fn;
    };
    std::vector<std::unique_ptr<FakeWindow>> windows_;
    std::vector<std::unique_ptr<FakeWindow>> closed_; // kept until the handler returns
    std::vector<Pending> timers_;
    long long now_ = 0;
};

} // namespace tail
