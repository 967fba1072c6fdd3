#include "platform/win32/dpi.h"

namespace tail::win32 {

namespace {

// Gives null where this Windows lacks the function, so callers test the result before use. F must
// match the function's real signature; nothing checks it.
template <class F> F user32(const char* name) {
    static HMODULE module = GetModuleHandleW(L"user32.dll");
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

UINT screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The fallback of 96 also keeps the divisions in metric and messageFont from dividing by zero.
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

} // namespace

void enableDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set = user32<SetContext>("SetProcessDpiAwarenessContext"))
        if (set(reinterpret_cast<HANDLE>(-4)) || GetLastError() == ERROR_ACCESS_DENIED)
            return; // per-monitor v2 now, or already set by the manifest
    // From the system folder only (Windows 8.1 and later have it there).
    if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        using SetAwareness = HRESULT(WINAPI*)(int);
        auto set = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        if (set && SUCCEEDED(set(2))) // PROCESS_PER_MONITOR_DPI_AWARE
            return;
    }
    SetProcessDPIAware();
}

UINT dpiOf(HWND hwnd) {
    using GetDpi = UINT(WINAPI*)(HWND);
    // GetDpiForWindow returns 0 for an invalid window, which then gets the screen's DPI.
    if (auto get = user32<GetDpi>("GetDpiForWindow"))
        if (const UINT dpi = get(hwnd))
            return dpi;
    return screenDpi();
}

UINT trayDpi() {
    // A per-monitor aware program's system metrics stay at the DPI of the sign-in;
    // the taskbar is drawn at its monitor's current one.
    if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
        using GetDpi = UINT(WINAPI*)(HWND);
        if (auto get = user32<GetDpi>("GetDpiForWindow"))
            if (const UINT dpi = get(taskbar))
                return dpi;
    }
    return screenDpi();
}

// With a frame of 8 pixels and 31 above, a client area of 400 x 300 gives (-8, -31, 408, 308), a
// window of 416 x 339. The FALSE passed on means that the window has no menu bar.
RECT windowRectFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi) {
    RECT r{0, 0, client.cx, client.cy};
    using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    if (auto adjust = user32<Adjust>("AdjustWindowRectExForDpi");
        !adjust || !adjust(&r, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r;
}

int metric(int index, UINT dpi) {
    using ForDpi = int(WINAPI*)(int, UINT);
    if (auto forDpi = user32<ForDpi>("GetSystemMetricsForDpi"))
        return forDpi(index, dpi);
    // A metric of 17 at a system DPI of 96 becomes 26 at 144: MulDiv rounds 25.5 up.
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(screenDpi()));
}

LOGFONTW messageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    auto forDpi = user32<ForDpi>("SystemParametersInfoForDpi");
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        // Given at the system DPI; scale to this window's.
        metrics.lfMessageFont.lfHeight = MulDiv(
            metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(screenDpi()));
    }
    return metrics.lfMessageFont;
}

} // namespace tail::win32
