#pragma once
// The window system the forms run on: windows built from their definitions,
// their controls' properties, timers. One implementation per desktop and a fake.
#include <functional>
#include <string>
#include <string_view>

namespace tail {

struct WindowDef;
class Window;

// A form's event handlers. Every handler runs on the one UI thread.
class WindowHandler {
  public:
    virtual ~WindowHandler() = default;
    // The window is built but not shown; its controls can be read and set.
    virtual void onLoad(Window& /*window*/) {}
    // The window is closing; it is destroyed right after this returns.
    virtual void onUnload() {}
    virtual void onClick(std::string_view /*control*/) {}
    virtual void onTimer(std::string_view /*timer*/) {}
};

// A loaded window. Controls are named as in the window's definition.
class Window {
  public:
    virtual ~Window() = default;

    // A text box's text (lines separated by CR LF), or a label's or button's caption.
    virtual std::string text(std::string_view control) const = 0;
    virtual void setText(std::string_view control, std::string_view text) = 0;
    // A check box's value: 0 unticked, 1 ticked, 2 greyed.
    virtual int value(std::string_view control) const = 0;
    virtual void setValue(std::string_view control, int value) = 0;
    virtual void setEnabled(std::string_view control, bool enabled) = 0;
    virtual void setReadOnly(std::string_view control, bool readOnly) = 0;
    virtual void setFocus(std::string_view control) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    // Unloads the window: its handler's onUnload runs, then it is destroyed.
    virtual void close() = 0;
};

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Builds the window, starts its timers and runs the handler's onLoad. The window
    // is not shown yet. It lives until it is closed; the handler outlives it.
    virtual Window& load(const WindowDef& def, WindowHandler& handler) = 0;

    // Runs `fn` once after `ms` milliseconds, on the UI thread.
    virtual void singleShot(int ms, std::function<void()> fn) = 0;

    // Ends the program once the current handler returns; no unload runs. The
    // program also ends by itself when its last loaded window has been closed.
    virtual void exit(int code) = 0;
};

} // namespace tail
