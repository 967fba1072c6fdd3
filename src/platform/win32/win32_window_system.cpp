#include "platform/win32/win32_window_system.h"

#include "platform/win32/wide.h"
#include "platform/win32/win32_browser.h"
#include "platform/win32/win32_window.h"

#include <algorithm>
#include <utility>

namespace tail {

namespace {
constexpr wchar_t kTimerClass[] = L"XingluTailTimers";
}

Win32WindowSystem::Win32WindowSystem(HINSTANCE instance, std::string_view appTitle)
    : instance_(instance), appTitle_(win32::widen(appTitle)) {
    reportFailure = [this](const std::string& message) {
        MessageBoxW(nullptr, win32::widen(message).c_str(), appTitle_.c_str(),
                    MB_OK | MB_ICONERROR);
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = timerProc;
    wc.hInstance = instance;
    wc.lpszClassName = kTimerClass;
    RegisterClassW(&wc);
    timerWindow_ = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   instance, nullptr);
    // Messages sent during CreateWindowExW arrive before this, so timerProc gives them the default
    // handling while the pointer is null.
    SetWindowLongPtrW(timerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32WindowSystem::~Win32WindowSystem() {
    // Windows go while the base class still exists, since their destructors lower its count of
    // loaded windows.
    windows_.clear();
    dead_.clear();
    if (timerWindow_)
        DestroyWindow(timerWindow_);
}

Window& Win32WindowSystem::build(const WindowDef& def, WindowHandler& handler) {
    windows_.push_back(std::make_unique<Win32Window>(*this, instance_, def, handler));
    return *windows_.back();
}

long long Win32WindowSystem::monotonicMs() const {
    return static_cast<long long>(GetTickCount64());
}

void Win32WindowSystem::singleShot(int ms, std::function<void()> fn) {
    const UINT_PTR id = nextTimer_++;
    singleShots_.emplace(id, std::move(fn));
    // A negative delay becomes 0; cast unclamped, -1 would turn into 4294967295.
    SetTimer(timerWindow_, id, static_cast<UINT>(std::max(ms, 0)), nullptr);
}

LRESULT CALLBACK Win32WindowSystem::timerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Win32WindowSystem*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg != WM_TIMER)
        return DefWindowProcW(hwnd, msg, wp, lp);
    // Win32 timers repeat until killed, so this one is stopped at its first tick.
    KillTimer(hwnd, wp);
    auto it = self->singleShots_.find(wp);
    if (it == self->singleShots_.end())
        return 0;
    auto fn = std::move(it->second);
    // Erased before the call, so the function may itself call singleShot() without disturbing its
    // own entry.
    self->singleShots_.erase(it);
    self->runHandler(fn);
    return 0;
}

void Win32WindowSystem::showFailure(std::string_view, const std::string& message) {
    if (reportFailure)
        reportFailure(message);
}

void Win32WindowSystem::destroyed(Win32Window* window) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [window](auto& w) { return w.get() == window; });
    if (it == windows_.end())
        return;
    dead_.push_back(std::move(*it));
    windows_.erase(it);
}

int Win32WindowSystem::run() {
    if (windows_.empty() || exitCode()) // ended before the loop, or nothing to show
        return exitCode().value_or(0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab, Enter and Space on buttons work as in a dialog.
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        const bool ours = root && std::any_of(windows_.begin(), windows_.end(),
                                              [root](auto& w) { return w->hwnd() == root; });
        if (win32::translateBrowserKey(msg)) {
            dead_.clear();
            continue;
        }
        if (!ours || !IsDialogMessageW(root, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        dead_.clear();
    }
    return static_cast<int>(msg.wParam);
}

} // namespace tail
