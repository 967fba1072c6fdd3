#pragma once
// Windows held as plain records of their controls' state, timers that a test
// fires by hand, and a log of what the windows did on the screen:
// {"minimise Form1", "tray add Form1 '已最小化到托盘'", "hide Form1"}.
#include "platform/window_system.h"
#include "windows/window_def.h"

#include <map>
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
};

class FakeWindowSystem;

class FakeWindow : public Window {
  public:
    // Where a minimised window reports itself, as Windows does.
    static constexpr TwipsPoint kMinimisedPosition{-480000, -480000};

    FakeWindow(FakeWindowSystem& system, const WindowDef& def, WindowHandler& handler);

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, std::string_view text) override;
    int value(std::string_view control) const override;
    void setValue(std::string_view control, int value) override;
    void setEnabled(std::string_view control, bool enabled) override;
    void setReadOnly(std::string_view control, bool readOnly) override;
    void setFocus(std::string_view control) override;
    void show() override;
    void hide() override;
    void close() override;
    WindowState state() const override;
    void minimise() override;
    void restore() override;
    TwipsPoint position() const override;
    void move(TwipsPoint to) override;
    void navigate(std::string_view control, std::string_view url) override;
    void showHandCursor() override;
    void popupMenu(std::string_view menu) override;
    bool addTrayIcon(std::string_view tip) override;
    void removeTrayIcon() override;

    // What a user does. A click reaches the handler only on a clickable control
    // that is enabled (a disabled one's goes to the panel that holds it, if any);
    // a tick only from a running timer; a tray event only while
    // the window has an icon. A handler's exception ends the program, as on the
    // desktops: the system records the failure and exit code 1.
    void click(std::string_view control);
    void tick(std::string_view timer);
    // The user types `keys` at the end of a text box, one character at a time, each
    // told as a change; '\b' is Backspace. A disabled or read-only box takes none.
    void type(std::string_view control, std::string_view keys);
    void trayMouse(TrayMouse event);
    // A button pressed, or the pointer moved, over a control with mouse events.
    // A move first brings the usual cursor back, as on the desktops.
    void mouseDown(std::string_view control, int buttons);
    void mouseMove(std::string_view control, int buttons);
    // The title-bar buttons; the user drags the window with the mouse.
    void userMinimise();
    void userClose();
    void userMove(TwipsPoint to) { position_ = to; }

    const FakeControl& control(std::string_view name) const;
    bool timerRunning(std::string_view timer) const;
    const WindowDef& def;
    bool shown() const { return visible_; }
    std::string focus;
    std::optional<std::string> trayTip; // the icon's tip while it has one
    std::string poppedUp;               // the menu popped up last
    bool handCursor = false;            // the pointer shows the hand cursor
    std::string page;                   // the address the browser was sent to last

  private:
    friend class FakeWindowSystem;
    FakeControl& at(std::string_view name);
    template <class F> void handle(F&& f);
    void record(std::string line);
    void mouse(std::string_view control, int buttons, bool down);

    FakeWindowSystem& system_;
    WindowHandler& handler_;
    std::map<std::string, FakeControl, std::less<>> controls_;
    bool loaded_ = false; // timers run once the load is done
    bool shownOnce_ = false;
    bool visible_ = false;
    bool iconic_ = false;
    TwipsPoint position_{4000, 2000};
};

class FakeWindowSystem : public WindowSystem {
  public:
    Window& load(const WindowDef& def, WindowHandler& handler) override;
    void singleShot(int ms, std::function<void()> fn) override;
    long long monotonicMs() const override { return now_; }
    void exit(int code) override;

    std::optional<int> exitCode;
    std::string failure; // the message of a handler's exception that ended the program
    bool hasTray = true; // the desktop has a notification area
    bool canCreateBrowser = true;
    std::vector<std::string> log;

    // The loaded window of that name, or nullptr.
    FakeWindow* find(std::string_view name);
    // Moves the clock `ms` milliseconds on, running the single-shot timers due meanwhile.
    void advance(int ms);
    // The program is held up `ms` milliseconds: the clock moves on, and the timers due
    // meanwhile run late, at the next advance.
    void stall(int ms) { now_ += ms; }
    std::size_t pendingTimers() const { return timers_.size(); }

  private:
    friend class FakeWindow;
    struct Pending {
        long long due;
        std::function<void()> fn;
    };
    // The program ends by itself when no window is loaded after a handler.
    void endIfNoWindow();

    std::vector<std::unique_ptr<FakeWindow>> windows_;
    std::vector<std::unique_ptr<FakeWindow>> closed_; // kept until the handler returns
    bool hadWindow_ = false;
    std::vector<Pending> timers_;
    long long now_ = 0;
};

} // namespace tail
