#include "platform/win32/win32_window.h"

#include "platform/win32/dpi.h"
#include "platform/win32/message_filter.h"
#include "platform/win32/picture.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_browser.h"
#include "platform/win32/win32_window_system.h"

#include <algorithm>
#include <commctrl.h>
#include <cwchar>
#include <stdexcept>
#include <utility>

namespace tail {

namespace {

constexpr wchar_t kClassName[] = L"XingluTailForm";

bool hasPicture(ControlKind kind) {
    return kind == ControlKind::PictureBox || kind == ControlKind::Image;
}

bool isWindowed(ControlKind kind) {
    return kind != ControlKind::Timer && kind != ControlKind::Menu;
}

[[noreturn]] void lacks(std::string_view control, const char* property) {
    throw std::out_of_range(std::string(control) + " has no " + property);
}

void registerClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(instance, kClassName, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    if (!wc.hIcon)
        wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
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

// Multi-line text boxes: Tab and Esc belong to the window (next control, nothing),
// as in a form; Enter stays in the box.
LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_GETDLGCODE && lp) {
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        if (m->message == WM_KEYDOWN && (m->wParam == VK_TAB || m->wParam == VK_ESCAPE))
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// A panel's controls notify the panel, a static control that ignores them: they
// go on to the window, which handles its controls' notifications in one place.
LRESULT CALLBACK panelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR form) {
    switch (msg) {
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return SendMessageW(reinterpret_cast<HWND>(form), msg, wp, lp);
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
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

Win32Window::Win32Window(Win32WindowSystem& system, HINSTANCE instance, const WindowDef& def,
                         WindowHandler& handler)
    : Window(system, def, handler), system_(system), instance_(instance) {
    registerClass(instance, windowProc);
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    if (def.border == Border::FixedSingle) {
        style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    } else {
        style_ = WS_POPUP;
    }
    style_ |= WS_CLIPCHILDREN;
    exStyle_ = WS_EX_CONTROLPARENT | (def.taskbarButton ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW);
    // Made on the primary monitor first, so the DPI is known before anything is sized.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    hwnd_ = CreateWindowExW(exStyle_, kClassName, win32::widen(def.caption).c_str(), style_,
                            monitor.rcWork.left, monitor.rcWork.top, 100, 100, nullptr, nullptr,
                            instance, this);
    if (!hwnd_)
        throw std::runtime_error("cannot create window " + std::string(def.name));
    // The shell's messages reach an elevated copy too.
    win32::acceptFromAnyProcess(hwnd_, taskbarCreated_);
    win32::acceptFromAnyProcess(hwnd_, kTrayMessage);
    for (const auto& d : def.controls)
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
    try {
        createControls(instance);
    } catch (...) {
        release(); // a window that cannot be built leaves nothing behind
        throw;
    }
    dpi_ = win32::dpiOf(hwnd_);
    layout(dpi_);
    placeWindow(dpi_, nullptr);
}

Win32Window::~Win32Window() {
    release();
}

void Win32Window::release() {
    destroying_ = true;
    if (hwnd_)
        DestroyWindow(hwnd_);
    for (auto& c : controls_) {
        if (c.picture)
            DeleteObject(c.picture);
        if (c.brush)
            DeleteObject(c.brush);
        if (c.menu && c.def->parent.empty())
            DestroyMenu(c.menu);
    }
    controls_.clear();
    for (auto& [def, font] : fonts_)
        DeleteObject(font);
    fonts_.clear();
    if (defaultFont_)
        DeleteObject(std::exchange(defaultFont_, nullptr));
    if (trayIcon_)
        DestroyIcon(std::exchange(trayIcon_, nullptr));
}

void Win32Window::createControls(HINSTANCE instance) {
    // Created in tab order, the window's own first and then the panels': the
    // z-order is the order Tab walks, and a panel exists before its controls.
    std::vector<const ControlDef*> order;
    for (const auto& d : def().controls)
        if (isWindowed(d.kind))
            order.push_back(&d);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
        if (a->parent.empty() != b->parent.empty())
            return a->parent.empty();
        // Controls Tab never reaches stack as on the other desktops, a later row of
        // the table over an earlier one (a link label over the end of its caption
        // label): created last row first, each going to the bottom.
        if (a->tabIndex < 0 && b->tabIndex < 0)
            return a > b;
        return static_cast<unsigned>(a->tabIndex) < static_cast<unsigned>(b->tabIndex);
    });
    controls_.reserve(def().controls.size());
    for (const ControlDef* d : order)
        createWindowed(instance, *d);
    UINT_PTR timerId = 1;
    for (const auto& d : def().controls)
        if (d.kind == ControlKind::Timer) {
            Control c(&d);
            c.timer = timerId++;
            c.enabled = d.interval > 0; // started when the load is done
            controls_.push_back(c);
        }
    createMenus();
}

void Win32Window::createWindowed(HINSTANCE instance, const ControlDef& d) {
    const wchar_t* cls = L"STATIC";
    // Overlapping controls (a text box over a label) paint only what shows of them.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD ex = 0;
    const bool tabStop = d.tabIndex >= 0;
    switch (d.kind) {
    case ControlKind::Label:
        style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
        break;
    case ControlKind::TextBox:
        cls = L"EDIT";
        ex = WS_EX_CLIENTEDGE;
        style |= (tabStop ? WS_TABSTOP : 0) | ES_LEFT |
                 (d.multiLine ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL
                              : ES_AUTOHSCROLL);
        break;
    case ControlKind::Button:
        cls = L"BUTTON";
        style |= (tabStop ? WS_TABSTOP : 0) | BS_PUSHBUTTON;
        break;
    case ControlKind::CheckBox:
        cls = L"BUTTON";
        style |= (tabStop ? WS_TABSTOP : 0) | BS_AUTOCHECKBOX;
        break;
    case ControlKind::Line:
        // Drawn in its colour; without SS_NOTIFY a click goes through to what lies below.
        style |= SS_OWNERDRAW;
        break;
    case ControlKind::PictureBox:
        // A panel: Tab walks into its controls, and its picture never paints over them.
        style |= SS_OWNERDRAW | SS_NOTIFY | WS_CLIPCHILDREN;
        ex = WS_EX_CONTROLPARENT;
        break;
    default: // images take no focus, as on Linux
        style |= SS_OWNERDRAW | SS_NOTIFY;
        break;
    }
    HWND parent = d.parent.empty() ? hwnd_ : at(d.parent).hwnd;
    const UINT id = kFirstId + static_cast<UINT>(controls_.size());
    const std::wstring caption = hasText(d.kind) ? win32::widen(d.caption) : std::wstring();
    HWND h = d.kind == ControlKind::Browser
                 ? win32::createBrowser(instance, parent, id)
                 : CreateWindowExW(ex, cls, caption.c_str(), style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(UINT_PTR(id)), instance, nullptr);
    if (!h)
        throw std::runtime_error("cannot create control " + std::string(d.name));
    SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Control c(&d, h);
    if (d.kind == ControlKind::TextBox) {
        SendMessageW(h, EM_SETLIMITTEXT, 0, 0); // as much as the control can hold
        if (d.multiLine)
            SetWindowSubclass(h, editProc, 1, 0);
    }
    if (d.kind == ControlKind::PictureBox)
        SetWindowSubclass(h, panelProc, 2, reinterpret_cast<DWORD_PTR>(hwnd_));
    if (hasMouseEvents(d.kind))
        watchMouse(h);
    if (d.kind == ControlKind::Line) {
        // Without a colour of its own: the system's text colour, as a label's text.
        if (const Rgb* rgb = d.foreColor)
            c.brush = CreateSolidBrush(RGB(rgb->r, rgb->g, rgb->b));
    }
    controls_.push_back(c); // its picture comes with the layout, at the window's DPI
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
    const int length = GetWindowTextLengthW(c.hwnd);
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(c.hwnd, caption.data(), length + 1);
    HDC dc = GetDC(c.hwnd);
    HGDIOBJ old = SelectObject(dc, fontFor(*c.def));
    RECT r{};
    DrawTextW(dc, caption.c_str(), length, &r, DT_CALCRECT | DT_NOPREFIX);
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
    const int length = GetWindowTextLengthW(c.hwnd);
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(c.hwnd, caption.data(), length + 1);
    HDC dc = GetDC(c.hwnd);
    HGDIOBJ old = SelectObject(dc, fontFor(*c.def));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT line{};
    DrawTextW(dc, caption.c_str(), length, &line,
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

Win32Window::Control* Win32Window::byHwnd(HWND hwnd) {
    for (auto& c : controls_)
        if (c.hwnd && c.hwnd == hwnd)
            return &c;
    return nullptr;
}

UINT Win32Window::idOf(const Control& c) const {
    return kFirstId + static_cast<UINT>(&c - controls_.data());
}

Win32Window::Control* Win32Window::byId(UINT id) {
    const UINT i = id - kFirstId;
    return id >= kFirstId && i < controls_.size() ? &controls_[i] : nullptr;
}

const Win32Window::Control& Win32Window::at(std::string_view name) const {
    for (const auto& c : controls_)
        if (c.def->name == name)
            return c;
    throw std::out_of_range("no control " + std::string(name) + " in " + std::string(def().name));
}

Win32Window::Control& Win32Window::at(std::string_view name) {
    return const_cast<Control&>(std::as_const(*this).at(name));
}

HWND Win32Window::controlWindow(std::string_view control) const {
    const Control& c = at(control);
    if (!c.hwnd)
        lacks(control, "window");
    return c.hwnd;
}

UINT_PTR Win32Window::timerId(std::string_view timer) const {
    const Control& c = at(timer);
    if (!c.timer)
        lacks(timer, "timer");
    return c.timer;
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

void Win32Window::resized(bool iconic) {
    // Told once per change: Windows may report one state change more than once.
    if (!shown_ || std::exchange(iconic_, iconic) == iconic)
        return;
    call([&] { handler().onResize(); });
}

LRESULT Win32Window::handle(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == taskbarCreated_ && taskbarCreated_) {
        shellRestarted();
        return 0;
    }
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == EN_CHANGE) {
            // setText tells of its own change once: a multi-line box sends none for it.
            if (Control* c = byId(LOWORD(wp));
                c && !settingText_ && c->def->kind == ControlKind::TextBox)
                call([&] { handler().onChange(c->def->name); });
            return 0;
        }
        // A click (BN_CLICKED and STN_CLICKED are both 0), or a menu entry chosen.
        if (HIWORD(wp) == 0)
            if (Control* c = byId(LOWORD(wp))) {
                const bool entry = !lp && c->menu && !c->def->parent.empty();
                const bool click =
                    lp && c->hwnd == reinterpret_cast<HWND>(lp) && isClickable(c->def->kind);
                if (click && c->def->kind == ControlKind::CheckBox)
                    clickedCheckBox(*c);
                if (entry || click)
                    call([&] { handler().onClick(c->def->name); });
            }
        return 0;
    case WM_TIMER:
        for (const auto& c : controls_)
            if (c.timer && c.timer == wp)
                call([&] { handler().onTimer(c.def->name); });
        return 0;
    case kTrayMessage:
        if (trayShown_)
            call([&] { handler().onTrayIcon(trayMouse(LOWORD(lp))); });
        return 0;
    case kPopupMessage:
        if (Control* c = byId(static_cast<UINT>(wp)); c && c->menu)
            trackMenu(*c);
        return 0;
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
    case WM_ACTIVATE:
        // Give the focus back to the control that had it, as a dialog does.
        if (LOWORD(wp) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(hwnd_, focus))
                lastFocus_ = focus;
        } else if (lastFocus_ && IsWindow(lastFocus_)) {
            SetFocus(lastFocus_);
            return 0;
        }
        break;
    case WM_SIZE:
        // Minimised or restored, by the program or the user.
        if (wp == SIZE_MINIMIZED || wp == SIZE_RESTORED)
            resized(wp == SIZE_MINIMIZED);
        break;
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
    case WM_CLOSE:
        close();
        return 0;
    case WM_QUERYENDSESSION:
        return system_.sessionMayEnd(hwnd_) ? TRUE : FALSE;
    case WM_ENDSESSION:
        system_.sessionEnds(hwnd_, wp != 0);
        return 0;
    case WM_DESTROY:
        hideTrayIcon(); // a program that ends leaves no icon behind
        break;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        if (!destroying_)
            system_.destroyed(this);
        break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

std::string Win32Window::controlText(const ControlDef& d) const {
    const Control& c = at(d.name);
    if (c.def->kind == ControlKind::Menu) {
        if (c.def->parent.empty())
            return c.caption;
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING;
        const UINT id = idOf(c);
        GetMenuItemInfoW(c.menu, id, FALSE, &item);
        std::wstring text(item.cch + 1, L'\0');
        item.dwTypeData = text.data();
        ++item.cch;
        GetMenuItemInfoW(c.menu, id, FALSE, &item);
        text.resize(item.cch);
        return win32::narrow(text);
    }
    const int length = GetWindowTextLengthW(c.hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(c.hwnd, text.data(), length + 1)));
    return win32::narrow(text);
}

void Win32Window::setControlText(const ControlDef& d, std::string_view text) {
    Control& c = at(d.name);
    std::wstring wide = win32::widen(text);
    if (c.def->kind == ControlKind::Menu) {
        if (c.def->parent.empty()) {
            c.caption = std::string(text);
            return;
        }
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING;
        item.dwTypeData = wide.data();
        SetMenuItemInfoW(c.menu, idOf(c), FALSE, &item);
        return;
    }
    settingText_ = true; // its change is told by setText
    SetWindowTextW(c.hwnd, wide.c_str());
    settingText_ = false;
    if (c.def->autoSize)
        sizeLabel(c);
}

int Win32Window::checkValue(const ControlDef& d) const {
    return static_cast<int>(SendMessageW(at(d.name).hwnd, BM_GETCHECK, 0, 0));
}

void Win32Window::setCheckValue(const ControlDef& d, int value) {
    // A box of two states ignores BST_INDETERMINATE: a greyed one has three.
    const HWND box = at(d.name).hwnd;
    SendMessageW(box, BM_SETSTYLE, value == 2 ? BS_AUTO3STATE : BS_AUTOCHECKBOX, TRUE);
    SendMessageW(box, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void Win32Window::clickedCheckBox(const Control& c) {
    // Windows takes a greyed box to unticked; here a click ticks it, as on the
    // other desktops, and the box has two states again.
    if ((GetWindowLongW(c.hwnd, GWL_STYLE) & BS_TYPEMASK) != BS_AUTO3STATE)
        return;
    SendMessageW(c.hwnd, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
    SendMessageW(c.hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

void Win32Window::enableControl(const ControlDef& d, bool enabled) {
    Control& c = at(d.name);
    c.enabled = enabled;
    if (c.timer) {
        if (!enabled)
            KillTimer(hwnd_, c.timer);
        else if (loaded_)
            SetTimer(hwnd_, c.timer, static_cast<UINT>(c.def->interval), nullptr);
    } else if (c.hwnd) {
        EnableWindow(c.hwnd, enabled);
    } else if (c.menu && !c.def->parent.empty()) {
        EnableMenuItem(c.menu, idOf(c), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

void Win32Window::startTimers() {
    loaded_ = true;
    for (const auto& c : controls_)
        if (c.timer && c.enabled)
            SetTimer(hwnd_, c.timer, static_cast<UINT>(c.def->interval), nullptr);
}

void Win32Window::setTextReadOnly(const ControlDef& d, bool readOnly) {
    SendMessageW(at(d.name).hwnd, EM_SETREADONLY, readOnly, 0);
}

void Win32Window::focusWindow() {
    SetForegroundWindow(hwnd_);
    if (lastFocus_ && IsWindow(lastFocus_))
        SetFocus(lastFocus_);
}

void Win32Window::focusControl(const ControlDef& d) {
    const Control& c = at(d.name);
    lastFocus_ = c.hwnd;
    SetFocus(c.hwnd);
}

void Win32Window::showWindow(bool first) {
    ShowWindow(hwnd_, SW_SHOW);
    if (!first) {
        // Shown again: in front of the program's other windows, and active.
        SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(hwnd_);
        return;
    }
    shown_ = true;
    iconic_ = IsIconic(hwnd_) != 0;
}

void Win32Window::hideWindow() {
    ShowWindow(hwnd_, SW_HIDE); // off the taskbar too
}

WindowState Win32Window::windowState() const {
    if (!IsWindowVisible(hwnd_))
        return WindowState::Hidden;
    return IsIconic(hwnd_) ? WindowState::Minimised : WindowState::Normal;
}

void Win32Window::minimiseWindow() {
    ShowWindow(hwnd_, SW_MINIMIZE); // WM_SIZE tells the handler, inside
    resized(IsIconic(hwnd_) != 0);  // unless this system sent none
}

void Win32Window::restoreWindow() {
    ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
    resized(IsIconic(hwnd_) != 0);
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

void Win32Window::destroyWindow() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void Win32Window::navigateBrowser(const ControlDef& d, std::string_view url) {
    win32::navigateBrowser(at(d.name).hwnd, url);
}

} // namespace tail
