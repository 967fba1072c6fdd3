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

    Window& load(const WindowDef& def, WindowHandler& handler) override;
    void singleShot(int ms, std::function<void()> fn) override;
    long long monotonicMs() const override;

    // Runs the message loop until the last window is closed or exit() is called;
    // returns the exit code.
    int run();

    // Shows the message of a failure that ends the program: a message box, unless
    // replaced (tests record it instead).
    std::function<void(const std::string& message)> reportFailure;

  protected:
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
};

} // namespace tail
