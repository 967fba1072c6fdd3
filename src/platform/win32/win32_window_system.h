#pragma once
// Windows and their controls built from window definitions with plain Win32
// controls; timers with SetTimer; the message loop.
#include "platform/window_system.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace tail {

class Win32Window;

class Win32WindowSystem : public WindowSystem {
  public:
    // `appTitle` is the caption of the message that a failed handler shows.
    Win32WindowSystem(HINSTANCE instance, std::string_view appTitle);
    ~Win32WindowSystem() override;
    Win32WindowSystem(const Win32WindowSystem&) = delete;
    Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

    void singleShot(int ms, std::function<void()> fn) override;
    long long monotonicMs() const override;

    // Runs the message loop until the last window is closed or exit() is called;
    // returns the exit code.
    int run();

    // Shows the message of a failure that ends the program: a message box, unless
    // replaced (tests record it instead).
    std::function<void(const std::string& message)> reportFailure;

    // The end of the user's session (log-off, shut-down, an update's restart).
    // `save` writes what the windows hold, with no message, and returns what could
    // not be written in words for the user ("" when everything was); `tell` shows
    // that. Without `save`, the session's end closes the windows as the user would.
    struct SessionEnd {
        std::function<std::string()> save;
        std::function<void(const std::string& text)> tell;
    } sessionEnd;
    // WM_QUERYENDSESSION to one of the windows: saves, and lets the session end
    // when everything was written. Otherwise the window holds the end with the
    // reason that Windows shows beside the program's name, and the program says
    // which files were not saved once the handler has returned.
    bool sessionMayEnd(HWND window);
    // WM_ENDSESSION: the session ends (`ending`) or goes on after all. At its end
    // the program saves once more and ends without a dialog: none would be seen.
    void sessionEnds(HWND window, bool ending);

  protected:
    Window& build(const WindowDef& def, WindowHandler& handler) override;
    void quit(int code) override { PostQuitMessage(code); }
    void showFailure(std::string_view what, const std::string& message) override;

  private:
    friend class Win32Window;
    static LRESULT CALLBACK timerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void destroyed(Win32Window* window);

    HINSTANCE instance_;
    std::wstring appTitle_;
    HWND timerWindow_ = nullptr;
    UINT_PTR nextTimer_ = 1;
    std::map<UINT_PTR, std::function<void()>> singleShots_;
    std::vector<std::unique_ptr<Win32Window>> windows_;
    std::vector<std::unique_ptr<Win32Window>> dead_; // freed outside their window procedure
    bool sessionHeld_ = false;                       // a window holds the session's end; told once
};

} // namespace tail
