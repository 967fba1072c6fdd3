#pragma once
// One window built from its definition: a top-level window, its controls, its
// pop-up menus and its tray icon.
#include "platform/win32/win32_window_system.h"
#include "platform/window_def.h"
#include "platform/window_system.h"

#include <map>
#include <optional>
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
    void setHandCursor(const ControlDef& over) override;
    void usualCursor(const ControlDef& over) override;
    void popUp(const ControlDef& menu) override;
    bool showTrayIcon(std::string_view tip) override;
    void hideTrayIcon() override;

  private:
    // Control ids, menu entries' command ids and timer ids too: the control's index
    // in the definition from here.
    static constexpr UINT kFirstId = 100;
    // Pops up the menu whose id is in wParam, once the caller's handler has returned.
    static constexpr UINT kPopupMessage = WM_APP + 11;

    struct Control {
        explicit Control(const ControlDef* d, HWND h = nullptr) : def(d), hwnd(h) {}
        const ControlDef* def;
        HWND hwnd = nullptr;  // every kind but timers and menus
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
    // The messages of what the user did, of how the window looks (win32_layout.cpp)
    // and of its life; each a result when it handled the message.
    std::optional<LRESULT> userMessage(UINT msg, WPARAM wp, LPARAM lp);
    std::optional<LRESULT> lookMessage(UINT msg, WPARAM wp, LPARAM lp);
    std::optional<LRESULT> lifeMessage(UINT msg, WPARAM wp);
    void command(WPARAM wp, LPARAM lp);
    // Destroys the window and frees what it holds, without its handler.
    void release();
    void createControls(HINSTANCE instance);
    void createWindowed(HINSTANCE instance, const ControlDef& d);
    void createMenus();
    // The font families of the definition's fonts, the first of each that exists.
    void chooseFonts();
    void layout(UINT dpi);
    void placeWindow(UINT dpi, const RECT* suggested);
    void sizeLabel(const Control& c);
    void fitLabelLine(const Control& c, int width, int height);
    void draw(const DRAWITEMSTRUCT& item);
    void trackMenu(Control& menu);
    // NIM_ADD, NIM_MODIFY or NIM_DELETE for the window's icon; true when the shell took it.
    bool notifyTray(DWORD message);
    // The icon at the tray's current size.
    void loadTrayIcon();
    void shellRestarted();
    static TrayMouse trayMouse(UINT message);
    HFONT fontFor(const ControlDef& def) const;
    // A window's or control's text as it stands.
    static std::wstring captionOf(HWND hwnd);
    Control* byHwnd(HWND hwnd);
    UINT idOf(const Control& c) const;
    Control* byId(UINT id);
    Control& at(const ControlDef& c) { return controls_[indexOf(c)]; }
    const Control& at(const ControlDef& c) const { return controls_[indexOf(c)]; }
    // The control of that name, else std::out_of_range.
    const Control& named(std::string_view name) const;

    Win32WindowSystem& system_;
    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    DWORD style_ = 0, exStyle_ = 0;
    UINT dpi_ = 96;
    std::vector<Control> controls_; // by the control's index in the definition
    HFONT defaultFont_ = nullptr;
    std::map<const FontDef*, std::wstring> families_; // chosen once, the first that exists
    std::map<const FontDef*, HFONT> fonts_;
    HWND lastFocus_ = nullptr;
    bool destroying_ = false; // by this program, not by Windows: its system knows
    std::wstring trayTip_;    // the tray icon's, while it shows
    HICON trayIcon_ = nullptr;
    UINT taskbarCreated_ = 0; // sent to every top-level window when the shell restarts
};

} // namespace tail
