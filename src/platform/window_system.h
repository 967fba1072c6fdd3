#pragma once
// The window system the forms run on: windows built from their definitions,
// their controls' properties, timers, the tray icon. One implementation per
// desktop and a fake; for the same table and the same call all three behave alike.
#include "base/web_address.h"
#include "platform/window_def.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The other process that ran the window's browser (see Window) ended unasked;
    // `why` says how, in the user's words. The window unloads once this returns.
    virtual void onBrowserEnded(std::string_view /*why*/) {}
};

class WindowSystem;

// A loaded window. Every window system gives the same answers to the same calls:
// this class checks each call against the window's definition once, and a window
// system implements only the protected primitives below, for calls already checked.
// The other way too: a window system tells this class what the user did (the
// protected delivery functions), and this class decides what reaches the handler.
//
// Controls are named as in the window's definition; a name the definition does not
// have, or a control of a kind that lacks the property (kKindTraits), is an error
// (std::out_of_range).
//
// A window with a browser control may live in another process (on Linux the
// browser helper runs it): there its controls are out of reach but for the
// browser's page. So on every window system, such a window's control properties
// other than navigate are errors (std::logic_error), it has no tray icon, no
// pop-up menu, no running timer and no hand cursor, and its state and position are
// those it last reported: its state changes reach the handler when reported, also
// at the first show.
class Window {
  public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const WindowDef& def() const { return def_; }

    // A text box's text (lines separated by CR LF), or a label's, button's, check
    // box's or menu's caption. No text holds a NUL character: setText drops them.
    // setText on a text box tells the handler of the change (onChange), once.
    std::string text(std::string_view control) const;
    void setText(std::string_view control, std::string_view text);
    // A check box's value: 0 unticked, 1 ticked, 2 greyed (shown as such where the
    // desktop can; read back as 2 everywhere). The user's click on a greyed box
    // ticks it. Another value is an error (std::out_of_range).
    int value(std::string_view control) const;
    void setValue(std::string_view control, int value);
    // A disabled control takes no input and no focus; a disabled timer does not tick.
    void setEnabled(std::string_view control, bool enabled);
    // Text boxes only.
    void setReadOnly(std::string_view control, bool readOnly);
    // Gives the control the keyboard focus, and the window too, when the control is
    // enabled (a disabled one's call does nothing), also one the tab order skips
    // (tab index -1), as on Windows. The window's own name gives the window the
    // focus, on the control that had it last; a minimised or hidden window stays so.
    void setFocus(std::string_view control);

    // The first show places the window (centred, or where its definition says),
    // focuses the first enabled control in the tab order and tells the handler
    // (onResize); later shows also raise it.
    void show();
    // Takes the window off the screen and the taskbar; it stays loaded.
    void hide();
    // Unloads the window: its handler's onUnload runs, then it is destroyed. A
    // second close, also one from inside the unload, does nothing.
    void close();

    WindowState state() const;
    void minimise();
    // Shows the window in its normal state, from minimised or hidden too, and
    // raises it; a window already shown normally stays where it is.
    void restore();
    // The outer window's top-left corner on the screen, in twips. While the window
    // is minimised, wherever the desktop says it is (Windows: far off the screen).
    TwipsPoint position() const;
    void move(TwipsPoint to);

    // A browser starts loading the page and returns at once. Browsers only.
    void navigate(std::string_view control, const WebAddress& url);
    // The pointer shows the hand (link) cursor until it next moves. For handlers
    // of mouse events; a move that no handler follows brings the usual cursor back.
    void showHandCursor();

    // Pops up a menu of the definition (a top-level one) at the mouse pointer and
    // returns at once; a chosen entry arrives as a click of that entry.
    void popupMenu(std::string_view menu);

    // Shows the window's icon in the notification area with the tip; its mouse
    // events arrive as onTrayIcon. True when the icon is shown, also when it already
    // was (there is never a second one); false when the desktop has no notification
    // area. A desktop whose notification area restarts gets the icon again. A
    // desktop that shows the icon's menu itself (a status notifier host) shows the
    // window's first menu, whose entries arrive as clicks, and may name the program
    // in the tip instead.
    bool addTrayIcon(std::string_view tip);
    // Removes the icon; nothing happens when there is none.
    void removeTrayIcon();

  protected:
    Window(WindowSystem& system, const WindowDef& def, WindowHandler& handler);

    WindowHandler& handler() const { return handler_; }
    // Runs one of the handler's events through the window system's guard; none
    // once the window is unhooked.
    template <class F> void runHandler(F&& f);
    // From here on no event reaches the handler: the window is being destroyed
    // without it.
    void unhook() { unhooked_ = true; }
    // Whether close() has begun.
    bool closed() const { return closed_; }
    // Whether the window holds a browser, with what that rules out (see above).
    bool holdsBrowser() const { return holdsBrowser_; }
    // The controls in the tab order, the definition's tab indexes.
    std::vector<const ControlDef*> tabOrder() const;
    // A control's index in the definition, by which a window system keeps its own.
    std::size_t indexOf(const ControlDef& c) const {
        return static_cast<std::size_t>(&c - def_.controls.data());
    }
    // Whether the timer ticks: enabled, and the load done.
    bool timerRunning(const ControlDef& timer) const;
    // Whether the window's tray icon shows; trayIconGone: the desktop lost it.
    bool trayIconShown() const { return trayShown_; }
    void trayIconGone() { trayShown_ = false; }

    // What the user did, as a window system tells it; the rules of what reaches the
    // handler are these functions'. A control given is the definition's own.
    // A click on a control; a disabled one, or a kind that takes none, reaches no
    // handler. A greyed check box clicked is ticked, whatever the desktop made of it.
    void clicked(const ControlDef& c);
    // A text box's text changed; setText's own change is told by setText.
    void textEdited(const ControlDef& box);
    // The window's state may have changed: the handler hears of each change once,
    // not while the program itself changes it (the program's call tells it after).
    void stateMaybeChanged();
    // A mouse press or move over a control with mouse events. A move brings the
    // usual cursor back, unless its handler asks for the hand again.
    void mousePressed(const ControlDef& c, int button);
    void mouseMoved(const ControlDef& c, int buttons);
    // A mouse event on the tray icon: the handler's only while the icon shows.
    void trayEvent(TrayMouse event);
    // A timer's tick: the handler's only while it runs.
    void timerTicked(const ControlDef& timer);

    // The primitives. A control given is the definition's own (`&def().controls[i]`),
    // of a kind that has the property; texts hold no NUL.
    virtual std::string controlText(const ControlDef& c) const = 0;
    // Sets the text without telling the handler: the caller does.
    virtual void setControlText(const ControlDef& c, std::string_view text) = 0;
    virtual int checkValue(const ControlDef& c) const = 0;
    virtual void setCheckValue(const ControlDef& c, int value) = 0;
    // Any kind but a timer.
    virtual void enableControl(const ControlDef& c, bool enabled) = 0;
    // A timer that is not running starts ticking every interval; one running stops.
    virtual void startTimer(const ControlDef& timer) = 0;
    virtual void stopTimer(const ControlDef& timer) = 0;
    virtual void setTextReadOnly(const ControlDef& c, bool readOnly) = 0;
    // An enabled control.
    virtual void focusControl(const ControlDef& c) = 0;
    virtual void focusWindow() = 0;
    // `first`: the window's first show, which places it.
    virtual void showWindow(bool first) = 0;
    virtual void hideWindow() = 0;
    // After the handler's unload: the window goes.
    virtual void destroyWindow() = 0;
    virtual WindowState windowState() const = 0;
    virtual void minimiseWindow() = 0;
    virtual void restoreWindow() = 0;
    virtual TwipsPoint windowPosition() const = 0;
    virtual void moveWindow(TwipsPoint to) = 0;
    virtual void navigateBrowser(const ControlDef& browser, std::string_view url) = 0;
    // The hand cursor over the control the pointer is over; the usual one again
    // over the control that showed the hand.
    virtual void setHandCursor(const ControlDef& over) = 0;
    virtual void usualCursor(const ControlDef& over) = 0;
    virtual void popUp(const ControlDef& menu) = 0;
    // The icon, none shown yet; false when the desktop has no notification area.
    virtual bool showTrayIcon(std::string_view tip) = 0;
    // The icon shown.
    virtual void hideTrayIcon() = 0;

  private:
    friend class WindowSystem;
    // The control of that name, else std::out_of_range.
    const ControlDef& at(std::string_view control) const;
    // The control of that name, of a kind with the property; reachable in this
    // process unless `evenInAnother`.
    const ControlDef& with(std::string_view control, bool KindTraits::*property, const char* what,
                           bool evenInAnother = false) const;
    // std::logic_error when the window holds a browser.
    void reach(std::string_view control, const char* what) const;
    bool enabled(const ControlDef& c) const { return enabled_[indexOf(c)]; }
    // The load is done: the enabled timers start.
    void loaded();
    // Runs a state change of the program's own, then tells the handler of it.
    template <class F> void changeState(F&& change, bool tell = true);

    WindowSystem& system_;
    const WindowDef& def_;
    WindowHandler& handler_;
    std::vector<bool> enabled_; // by the control's index in the definition
    std::vector<bool> greyed_;  // check boxes set to 2 and not clicked since
    bool holdsBrowser_ = false;
    bool loaded_ = false;
    bool shown_ = false;
    bool closed_ = false;
    bool unhooked_ = false;
    bool settingText_ = false;   // setText's own change is under way
    bool changingState_ = false; // the program's own state change is under way
    bool toldState_ = false;     // the handler was told of a state, lastState_
    WindowState lastState_ = WindowState::Hidden;
    const ControlDef* pointer_ = nullptr; // the control of the last mouse event
    const ControlDef* handOn_ = nullptr;  // the control showing the hand cursor
    bool handAsked_ = false;              // for the move being handled
    bool trayShown_ = false;
};

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Builds the window and runs the handler's onLoad, then starts the window's
    // enabled timers. The window is not shown yet. It lives until it is closed;
    // the handler outlives it. A window that cannot be built (a browser the desktop
    // cannot create) is an error, std::runtime_error, and nothing of it stays.
    Window& load(const WindowDef& def, WindowHandler& handler);

    // Runs `fn` once after `ms` milliseconds, on the UI thread, as a handler: not
    // once the program is ending, and its exception ends the program.
    virtual void singleShot(int ms, std::function<void()> fn) = 0;
    // Milliseconds on the clock the timers run by: it only goes forward (never with
    // the time of day); its zero is arbitrary.
    virtual long long monotonicMs() const = 0;

    // Ends the program once the current handler returns; no unload runs. The
    // program also ends by itself, with code 0, when no window is loaded once the
    // current handler has returned: a handler may close one window and load another.
    // The first end counts: a later exit, or a failure, keeps its code.
    void exit(int code);
    // The code the program ends with, once it is ending.
    std::optional<int> exitCode() const { return exitCode_; }

    // Runs a handler, or a single-shot function, of a window of this system. None
    // runs once the program is ending. An exception that escapes it ends the program
    // with a message that names it (handlerFailureMessage) and code 1.
    template <class F> void runHandler(F&& f) {
        if (exitCode_)
            return;
        ++handlerDepth_;
        try {
            f();
        } catch (const std::exception& e) {
            fail(e.what());
        } catch (...) {
            fail("unknown error");
        }
        if (--handlerDepth_ == 0) {
            handlersReturned();
            if (windowWent_)
                endIfNoWindow();
        }
    }
    // A failure: told once, then the program ends with code 1, unless it is
    // ending already.
    void fail(std::string_view what);

  protected:
    // Builds the window of that definition, its timers not started; a window that
    // cannot be built throws, leaving nothing behind.
    virtual Window& build(const WindowDef& def, WindowHandler& handler) = 0;
    // The program's loop ends with `code`, once the current handler returns.
    virtual void quit(int code) = 0;
    // Tells the user of the failure that ends the program; `message` is what to say.
    virtual void showFailure(std::string_view what, const std::string& message) = 0;
    // The outermost handler has returned.
    virtual void handlersReturned() {}

  private:
    friend class Window;
    // A window went: the program ends when none is loaded once the handler that
    // closed it has returned (at once when no handler runs).
    void windowClosed();
    void endIfNoWindow();

    std::optional<int> exitCode_;
    int handlerDepth_ = 0;
    int loadedWindows_ = 0; // built and not yet closed
    bool windowWent_ = false;
};

template <class F> void Window::runHandler(F&& f) {
    if (!unhooked_)
        system_.runHandler(std::forward<F>(f));
}

// The words of the message that ends the program after a handler failed.
std::string handlerFailureMessage(std::string_view what);

} // namespace tail
