#pragma once
// The window system the forms run on: windows built from their definitions,
// their controls' properties, timers, the tray icon. One implementation per
// desktop and a fake; for the same table and the same call all three behave alike.
#include "windows/window_def.h"

#include <functional>
#include <string>
#include <string_view>

namespace tail {

class Window;

// What a window is doing on the screen.
enum class WindowState { Normal, Minimised, Hidden };

// A mouse event on a window's tray icon. The desktop reports what it can tell
// apart; a desktop that offers only a "menu" request reports RightUp for it. A
// desktop that tells of no buttons at all, only that the user activated the icon
// (a status notifier host: a click on the icon in its panel), reports Activate.
enum class TrayMouse {
    Move,
    LeftDown,
    LeftUp,
    LeftDoubleClick,
    RightDown,
    RightUp,
    Activate,
    Other
};

// The mouse buttons held, as mouse events report them: a sum of these.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// A form's event handlers. Every handler runs on the one UI thread. An exception
// that escapes a handler ends the program with a message box that names it.
class WindowHandler {
  public:
    virtual ~WindowHandler() = default;
    // The window is built but not shown; its controls can be read and set. Its
    // timers start when this returns, those still enabled.
    virtual void onLoad(Window& /*window*/) {}
    // The window is closing; it is destroyed right after this returns.
    virtual void onUnload() {}
    // A click on a button, check box, label, picture box, image or menu entry. A
    // disabled control takes none: the panel that holds it, if any, takes it.
    virtual void onClick(std::string_view /*control*/) {}
    virtual void onTimer(std::string_view /*timer*/) {}
    // A text box's text changed: the user typed, pasted, cut or dropped text into
    // it, or setText set it (once a call, even to the text it held). Not for the
    // text a window is built with.
    virtual void onChange(std::string_view /*control*/) {}
    // A mouse button pressed over a label, picture box or image (a disabled one's
    // goes to its panel, as a click does); `buttons` holds the pressed button.
    virtual void onMouseDown(std::string_view /*control*/, int /*buttons*/) {}
    // The pointer moved over a label, picture box or image; `buttons`: those held.
    virtual void onMouseMove(std::string_view /*control*/, int /*buttons*/) {}
    // The window's state changed or it was first shown: runs nested inside
    // show(), minimise() and restore(), and after the user minimises it.
    virtual void onResize() {}
    // A mouse event on the window's tray icon, while it has one.
    virtual void onTrayIcon(TrayMouse /*event*/) {}
};

// A loaded window. Controls are named as in the window's definition; a name the
// definition does not have, or a control of a kind that lacks the property, is an
// error (std::out_of_range) on every window system.
class Window {
  public:
    virtual ~Window() = default;

    // A text box's text (lines separated by CR LF), or a label's or button's caption.
    // A text box never holds a NUL character: setText drops them.
    virtual std::string text(std::string_view control) const = 0;
    virtual void setText(std::string_view control, std::string_view text) = 0;
    // A check box's value: 0 unticked, 1 ticked, 2 greyed.
    virtual int value(std::string_view control) const = 0;
    virtual void setValue(std::string_view control, int value) = 0;
    // A disabled control takes no input and no focus; a disabled timer does not tick.
    virtual void setEnabled(std::string_view control, bool enabled) = 0;
    // Text boxes only.
    virtual void setReadOnly(std::string_view control, bool readOnly) = 0;
    // Gives the control the keyboard focus, and the window too. The window's own
    // name gives the window the focus, on the control that had it last.
    virtual void setFocus(std::string_view control) = 0;

    // The first show places the window (centred, or where its definition says)
    // and focuses the first control in the tab order; later shows also raise it.
    virtual void show() = 0;
    // Takes the window off the screen and the taskbar; it stays loaded.
    virtual void hide() = 0;
    // Unloads the window: its handler's onUnload runs, then it is destroyed.
    virtual void close() = 0;

    virtual WindowState state() const = 0;
    virtual void minimise() = 0;
    // Shows the window in its normal state, from minimised or hidden too, and
    // raises it; a window already shown normally stays where it is.
    virtual void restore() = 0;
    // The outer window's top-left corner on the screen, in twips. While the window
    // is minimised, wherever the desktop says it is (Windows: far off the screen).
    virtual TwipsPoint position() const = 0;
    virtual void move(TwipsPoint to) = 0;

    // A browser starts loading the page and returns at once. Browsers only.
    virtual void navigate(std::string_view control, std::string_view url) = 0;
    // The pointer shows the hand (link) cursor until it next moves. For handlers
    // of mouse events; a move that no handler follows brings the usual cursor back.
    virtual void showHandCursor() = 0;

    // Pops up a menu of the definition at the mouse pointer and returns at once;
    // a chosen entry arrives as a click of that entry.
    virtual void popupMenu(std::string_view menu) = 0;

    // Shows the window's icon in the notification area with the tip; its mouse
    // events arrive as onTrayIcon. True when the icon is shown, also when it already
    // was (there is never a second one); false when the desktop has no notification
    // area. A desktop whose notification area restarts gets the icon again. A
    // desktop that shows the icon's menu itself (a status notifier host) shows the
    // window's first menu, whose entries arrive as clicks, and may name the program
    // in the tip instead.
    virtual bool addTrayIcon(std::string_view tip) = 0;
    // Removes the icon; nothing happens when there is none.
    virtual void removeTrayIcon() = 0;
};

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Builds the window and runs the handler's onLoad, then starts the window's
    // enabled timers. The window is not shown yet. It lives until it is closed;
    // the handler outlives it. A window that cannot be built (a browser the desktop
    // cannot create) is an error, std::runtime_error, and nothing of it stays.
    virtual Window& load(const WindowDef& def, WindowHandler& handler) = 0;

    // Runs `fn` once after `ms` milliseconds, on the UI thread.
    virtual void singleShot(int ms, std::function<void()> fn) = 0;
    // Milliseconds on the clock the timers run by: it only goes forward (never with
    // the time of day); its zero is arbitrary.
    virtual long long monotonicMs() const = 0;

    // Ends the program once the current handler returns; no unload runs. The
    // program also ends by itself, with code 0, when no window is loaded once the
    // current handler has returned: a handler may close one window and load another.
    virtual void exit(int code) = 0;
};

// The words of the message that ends the program after a handler failed.
std::string handlerFailureMessage(std::string_view what);

} // namespace tail
