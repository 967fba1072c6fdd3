#pragma once
// One window built from its definition: a top-level window, its controls, its
// pop-up menus and its tray icon.
#include "platform/win32/win32_window_system.h"
#include "platform/window_def.h"
#include "platform/window_system.h"

#include <map>
#include <string>
#include <vector>
#include <windows.h>

namespace tail {

class Win32WindowSystem;

class Win32Window : public Window {
  public:
    // The message the tray icon's mouse events arrive as: the program's own, so
    // that no real mouse move over the window is ever taken for one.
    static constexpr UINT kTrayMessage = WM_APP + 10;
    // The tray icon's id among the window's icons; it has only this one.
    static constexpr UINT kTrayIconId = 1;

    Win32Window(Win32WindowSystem& system, HINSTANCE instance, const WindowDef& def,
                WindowHandler& handler);
    // Destroys the window without running its handler.
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    HWND hwnd() const { return hwnd_; }
    // The child window of a control that has one (not timers and menus), for
    // tests that act on it as a user would.
    HWND controlWindow(std::string_view control) const;
    // A timer's id among the window's WM_TIMER messages.
    UINT_PTR timerId(std::string_view timer) const;
    // Starts the timers still enabled; the window system calls it once the load is done.
    void startTimers();

  protected:
    std::string controlText(const ControlDef& c) const override;
    void setControlText(const ControlDef& c, std::string_view text) override;
    int checkValue(const ControlDef& c) const override;
    void setCheckValue(const ControlDef& c, int value) override;
    void enableControl(const ControlDef& c, bool enabled) override;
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
    void setHandCursor() override;
    void popUp(const ControlDef& menu) override;
    bool showTrayIcon(std::string_view tip) override;
    void hideTrayIcon() override;

  private:
    // Control ids, menu entries' command ids too: the control's index from here.
    static constexpr UINT kFirstId = 100;
    // Pops up the menu whose id is in wParam, once the caller's handler has returned.
    static constexpr UINT kPopupMessage = WM_APP + 11;

    struct Control {
        explicit Control(const ControlDef* d, HWND h = nullptr) : def(d), hwnd(h) {}
        const ControlDef* def;
        HWND hwnd = nullptr;  // every kind but timers and menus
        UINT_PTR timer = 0;   // timers
        bool enabled = true;  // timers: ticking once the load is done
        HMENU menu = nullptr; // a menu's pop-up; an entry's: the menu it is in
        std::string caption;  // a menu's own caption, which no pop-up shows
        HBITMAP picture = nullptr;
        UINT pictureDpi = 0;    // the DPI the picture was made for
        HBRUSH brush = nullptr; // lines: their colour
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // Labels', panels' and images' mouse presses and moves (win32_mouse.cpp).
    static LRESULT CALLBACK mouseProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                      DWORD_PTR form);
    void watchMouse(HWND control);
    void mouse(HWND control, UINT msg, WPARAM wp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    // Destroys the window and frees what it holds, without its handler.
    void release();
    void createControls(HINSTANCE instance);
    void createWindowed(HINSTANCE instance, const ControlDef& d);
    void createMenus();
    void layout(UINT dpi);
    void placeWindow(UINT dpi, const RECT* suggested);
    void sizeLabel(const Control& c);
    void fitLabelLine(const Control& c, int width, int height);
    void draw(const DRAWITEMSTRUCT& item);
    // A check box the user clicked, before its handler runs.
    void clickedCheckBox(const Control& c);
    void trackMenu(Control& menu);
    // NIM_ADD, NIM_MODIFY or NIM_DELETE for the window's icon; true when the shell took it.
    bool notifyTray(DWORD message);
    // The icon at the tray's current size.
    void loadTrayIcon();
    void shellRestarted();
    static TrayMouse trayMouse(UINT message);
    void resized(bool iconic);
    HFONT fontFor(const ControlDef& def) const;
    Control* byHwnd(HWND hwnd);
    UINT idOf(const Control& c) const;
    Control* byId(UINT id);
    const Control& at(std::string_view name) const;
    Control& at(std::string_view name);
    // Runs a handler, unless the window is being destroyed without its handler.
    template <class F> void call(F&& f) {
        if (!destroying_)
            runHandler(f);
    }

    Win32WindowSystem& system_;
    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    DWORD style_ = 0, exStyle_ = 0;
    UINT dpi_ = 96;
    std::vector<Control> controls_;
    HFONT defaultFont_ = nullptr;
    std::map<const FontDef*, std::wstring> families_; // chosen once, the first that exists
    std::map<const FontDef*, HFONT> fonts_;
    HWND lastFocus_ = nullptr;
    bool shown_ = false;
    bool iconic_ = false; // as the handler was last told
    bool loaded_ = false;
    bool destroying_ = false;
    bool settingText_ = false; // a text box's EN_CHANGE then is setText's own
    bool handAsked_ = false;   // a handler of the move being handled asked for the hand
    // The tray icon: its tip while it is shown.
    bool trayShown_ = false;
    std::wstring trayTip_;
    HICON trayIcon_ = nullptr;
    UINT taskbarCreated_ = 0; // sent to every top-level window when the shell restarts
};

} // namespace tail
