// A window's look: its fonts, its controls' places and sizes at the window's
// DPI, what it draws itself, and its place on the screens.
#include "platform/win32/dpi.h"
#include "platform/win32/picture.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_window.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace tail {

namespace {

bool hasPicture(ControlKind kind) {
    return kind == ControlKind::PictureBox || kind == ControlKind::Image;
}

int CALLBACK fontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool fontExists(const std::wstring& family) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, fontFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// A place kept from another arrangement of screens (a laptop undocked, a projector
// gone) may be on none of them now: the rectangle moves into the nearest screen's
// work area, as far as it takes. One that shows on a screen stays where it is.
RECT onAScreen(RECT r) {
    if (MonitorFromRect(&r, MONITOR_DEFAULTTONULL))
        return r;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    const LONG left = std::clamp(r.left, work.left, std::max(work.left, work.right - width));
    const LONG top = std::clamp(r.top, work.top, std::max(work.top, work.bottom - height));
    OffsetRect(&r, left - r.left, top - r.top);
    return r;
}

} // namespace

void Win32Window::chooseFonts() {
    for (const auto& d : def().controls)
        families_.emplace(d.font, std::wstring());
    for (auto& [font, family] : families_) {
        if (!font)
            continue;
        for (std::string_view name : font->families)
            if (std::wstring w = win32::widen(name); fontExists(w)) {
                family = w;
                break;
            }
        if (family.empty() && !font->families.empty())
            family = win32::widen(font->families.front());
    }
}

HFONT Win32Window::fontFor(const ControlDef& def) const {
    if (def.font)
        if (auto it = fonts_.find(def.font); it != fonts_.end())
            return it->second;
    return defaultFont_;
}

void Win32Window::layout(UINT dpi) {
    const int d = static_cast<int>(dpi);
    LOGFONTW lf = win32::messageFont(dpi);
    HFONT oldDefault = std::exchange(defaultFont_, CreateFontIndirectW(&lf));
    auto oldFonts = std::exchange(fonts_, {});
    for (const auto& [font, family] : families_) {
        if (!font)
            continue;
        LOGFONTW f{};
        f.lfHeight = -MulDiv(static_cast<int>(font->points * 10 + 0.5), d, 720);
        f.lfWeight = font->bold ? FW_BOLD : FW_NORMAL;
        f.lfCharSet = DEFAULT_CHARSET;
        f.lfQuality = DEFAULT_QUALITY;
        wcsncpy(f.lfFaceName, family.c_str(), LF_FACESIZE - 1);
        fonts_[font] = CreateFontIndirectW(&f);
    }
    for (auto& c : controls_) {
        if (!c.hwnd)
            continue;
        if (hasPicture(c.def->kind) && !c.def->picture.empty() && c.pictureDpi != dpi) {
            if (c.picture)
                DeleteObject(c.picture);
            c.picture = win32::loadPicture(instance_, c.def->picture, dpi);
            c.pictureDpi = dpi;
        }
        // In its container's client area: a panel's controls move with the panel.
        const Twips& r = c.def->rect;
        int width = MulDiv(r.width, d, 1440), height = MulDiv(r.height, d, 1440);
        if (c.def->kind == ControlKind::Line) {
            width = std::max(width, 1); // one pixel thick at every DPI
            height = std::max(height, 1);
        }
        SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(*c.def)), FALSE);
        SetWindowPos(c.hwnd, nullptr, MulDiv(r.left, d, 1440), MulDiv(r.top, d, 1440), width,
                     height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.def->autoSize)
            sizeLabel(c);
        else if (c.def->kind == ControlKind::Label)
            fitLabelLine(c, width, height);
    }
    // The controls too: a picture made for the new DPI is drawn over all of its control,
    // not only over the part a larger size uncovers.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (oldDefault)
        DeleteObject(oldDefault);
    for (auto& [font, handle] : oldFonts)
        DeleteObject(handle);
}

void Win32Window::sizeLabel(const Control& c) {
    const std::wstring caption = captionOf(c.hwnd);
    HDC dc = GetDC(c.hwnd);
    HGDIOBJ old = SelectObject(dc, fontFor(*c.def));
    RECT r{};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(c.hwnd, dc);
    SetWindowPos(c.hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::fitLabelLine(const Control& c, int width, int height) {
    // A caption's line is never cut: a fallback for the Song faces may have taller
    // lines than the sizes the tables were drawn for, and a font of whole pixels may
    // be wider than its points at this DPI (10.5 points are 17.5 pixels at 120 DPI,
    // drawn at 18), which would wrap the end of a one-line caption out of sight.
    const std::wstring caption = captionOf(c.hwnd);
    HDC dc = GetDC(c.hwnd);
    HGDIOBJ old = SelectObject(dc, fontFor(*c.def));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT line{};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &line,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(c.hwnd, dc);
    const bool oneLine = height < 2 * metrics.tmHeight && caption.find(L'\n') == std::wstring::npos;
    const int fitWidth = oneLine ? std::max<int>(width, line.right - line.left) : width;
    const int fitHeight = std::max<int>(height, metrics.tmHeight);
    if (fitWidth != width || fitHeight != height)
        SetWindowPos(c.hwnd, nullptr, 0, 0, fitWidth, fitHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::placeWindow(UINT dpi, const RECT* suggested) {
    const int d = static_cast<int>(dpi);
    const SIZE client{MulDiv(def().clientWidth, d, 1440), MulDiv(def().clientHeight, d, 1440)};
    const RECT frame = win32::windowRectFor(client, style_, exStyle_, dpi);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    POINT at{};
    if (suggested) {
        at = {suggested->left, suggested->top};
    } else if (def().centred) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& work = monitor.rcWork;
        at = {work.left + (work.right - work.left - size.cx) / 2,
              work.top + (work.bottom - work.top - size.cy) / 2};
    } else {
        // The definition places the client area; the frame goes around it.
        at = {MulDiv(def().left, d, 1440) + frame.left, MulDiv(def().top, d, 1440) + frame.top};
    }
    SetWindowPos(hwnd_, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::draw(const DRAWITEMSTRUCT& item) {
    Control* c = byHwnd(item.hwndItem);
    if (c && c->def->kind == ControlKind::Line) {
        FillRect(item.hDC, &item.rcItem, c->brush ? c->brush : GetSysColorBrush(COLOR_WINDOWTEXT));
        return;
    }
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (!c || !c->picture)
        return;
    // From the top-left corner, made at its size in twips at the window's DPI.
    win32::drawPicture(item.hDC, c->picture);
}

std::optional<LRESULT> Win32Window::lookMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CTLCOLORSTATIC:
        if (Control* c = byHwnd(reinterpret_cast<HWND>(lp)); c && c->def->foreColor) {
            const Rgb& rgb = *c->def->foreColor;
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, RGB(rgb.r, rgb.g, rgb.b));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_DRAWITEM:
        draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case WM_GETDPISCALEDSIZE: {
        // The size at the new DPI is the table's, as WM_DPICHANGED will make it:
        // Windows then proposes the right rectangle, and a window dragged across
        // screens of different scales does not jump back and forth.
        const UINT dpi = static_cast<UINT>(wp);
        const int d = static_cast<int>(dpi);
        const SIZE client{MulDiv(def().clientWidth, d, 1440), MulDiv(def().clientHeight, d, 1440)};
        const RECT frame = win32::windowRectFor(client, style_, exStyle_, dpi);
        *reinterpret_cast<SIZE*>(lp) = {frame.right - frame.left, frame.bottom - frame.top};
        return TRUE;
    }
    case WM_DPICHANGED:
        dpi_ = HIWORD(wp);
        layout(dpi_);
        placeWindow(dpi_, reinterpret_cast<const RECT*>(lp));
        return 0;
    }
    return std::nullopt;
}

TwipsPoint Win32Window::windowPosition() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    const int d = static_cast<int>(dpi_);
    return {MulDiv(r.left, 1440, d), MulDiv(r.top, 1440, d)};
}

void Win32Window::moveWindow(TwipsPoint to) {
    const int d = static_cast<int>(dpi_);
    RECT r{};
    GetWindowRect(hwnd_, &r);
    OffsetRect(&r, MulDiv(to.left, d, 1440) - r.left, MulDiv(to.top, d, 1440) - r.top);
    // Only a normal window: a minimised one stands far off the screen on purpose.
    if (!IsIconic(hwnd_))
        r = onAScreen(r);
    SetWindowPos(hwnd_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace tail
