#pragma once
// One window built from its definition: a top-level window and its controls.
#include "platform/window_system.h"
#include "windows/window_def.h"

#include <map>
#include <string>
#include <vector>
#include <windows.h>

namespace tail {

class Win32WindowSystem;

class Win32Window : public Window {
  public:
    Win32Window(Win32WindowSystem& system, HINSTANCE instance, const WindowDef& def,
                WindowHandler& handler);
    // Destroys the window without running its handler.
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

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
    void popupMenu(std::string_view menu) override;
    bool addTrayIcon(std::string_view tip) override;
    void removeTrayIcon() override;

    HWND hwnd() const { return hwnd_; }
    // Starts the timers still enabled; the window system calls it once the load is done.
    void startTimers();
    WindowHandler& handler() { return handler_; }

  private:
    struct Control {
        const ControlDef* def;
        HWND hwnd = nullptr;
        UINT_PTR timer = 0;
        bool enabled = true; // timers: ticking once the load is done
        HBITMAP picture = nullptr;
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void createControls(HINSTANCE instance);
    void layout(UINT dpi);
    void placeWindow(UINT dpi, const RECT* suggested);
    void sizeLabel(const Control& c);
    void drawPicture(const DRAWITEMSTRUCT& item);
    void focusFirst();
    HFONT fontFor(const ControlDef& def) const;
    Control* byHwnd(HWND hwnd);
    Control* byId(UINT id);
    const Control& at(std::string_view name) const;
    Control& timerNamed(std::string_view name);
    template <class F> void call(F&& f);

    Win32WindowSystem& system_;
    const WindowDef& def_;
    WindowHandler& handler_;
    HWND hwnd_ = nullptr;
    DWORD style_ = 0, exStyle_ = 0;
    UINT dpi_ = 96;
    std::vector<Control> controls_;
    HFONT defaultFont_ = nullptr;
    std::map<const FontDef*, std::wstring> families_; // chosen once, the first that exists
    std::map<const FontDef*, HFONT> fonts_;
    HWND lastFocus_ = nullptr;
    bool shown_ = false;
    bool loaded_ = false;
    bool closing_ = false;
    bool destroying_ = false;
};

} // namespace tail
