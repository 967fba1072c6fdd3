#include "platform/win32/message_window.h"

#include <utility>

namespace tail::win32 {

MessageWindow::MessageWindow(HINSTANCE instance, const wchar_t* className, Handler handler)
    : handler_(std::move(handler)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = className;
    RegisterClassW(&wc); // fails harmlessly once the class exists
    hwnd_ =
        CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

MessageWindow::~MessageWindow() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

LRESULT CALLBACK MessageWindow::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Until CreateWindowExW has returned, the window is not yet the part's.
    if (self && self->hwnd_ == hwnd)
        if (const std::optional<LRESULT> handled = self->handler_(msg, wp, lp))
            return *handled;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace tail::win32
