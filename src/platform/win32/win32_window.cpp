#include "platform/win32/win32_window.h"

#include "platform/win32/dpi.h"
#include "platform/win32/message_filter.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_browser.h"
#include "platform/win32/win32_window_system.h"

#include <algorithm>
#include <commctrl.h>
#include <stdexcept>
#include <utility>

namespace tail {

namespace {

constexpr wchar_t kClassName[] = L"XingluTailForm";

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
    chooseFonts();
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
    unhook(); // what Windows tells of the window's end reaches no handler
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
    for (const auto& d : def().controls)
        controls_.emplace_back(&d);
    for (const ControlDef* d : order)
        createWindowed(instance, *d);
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
    const ControlDef* panel = def().find(d.parent);
    HWND parent = panel ? at(*panel).hwnd : hwnd_;
    const UINT id = kFirstId + static_cast<UINT>(indexOf(d));
    const std::wstring caption = hasText(d.kind) ? win32::widen(d.caption) : std::wstring();
    HWND h = d.kind == ControlKind::Browser
                 ? win32::createBrowser(instance, parent, id)
                 : CreateWindowExW(ex, cls, caption.c_str(), style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(UINT_PTR(id)), instance, nullptr);
    if (!h)
        throw std::runtime_error("cannot create control " + std::string(d.name));
    SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Control& c = at(d);
    c.hwnd = h;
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
    // Its picture comes with the layout, at the window's DPI.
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

const Win32Window::Control& Win32Window::named(std::string_view name) const {
    if (const ControlDef* c = def().find(name))
        return at(*c);
    throw std::out_of_range("no control " + std::string(name) + " in " + std::string(def().name));
}

HWND Win32Window::controlWindow(std::string_view control) const {
    const Control& c = named(control);
    if (!c.hwnd)
        lacks(control, "window");
    return c.hwnd;
}

UINT_PTR Win32Window::timerId(std::string_view timer) const {
    const Control& c = named(timer);
    if (c.def->kind != ControlKind::Timer)
        lacks(timer, "timer");
    return idOf(c);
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

LRESULT Win32Window::handle(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == taskbarCreated_ && taskbarCreated_) {
        shellRestarted();
        return 0;
    }
    if (std::optional<LRESULT> done = userMessage(msg, wp, lp))
        return *done;
    if (std::optional<LRESULT> done = lookMessage(msg, wp, lp))
        return *done;
    if (std::optional<LRESULT> done = lifeMessage(msg, wp))
        return *done;
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

std::optional<LRESULT> Win32Window::userMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        command(wp, lp);
        return 0;
    case WM_TIMER:
        if (Control* c = byId(static_cast<UINT>(wp)))
            timerTicked(*c->def);
        return 0;
    case kTrayMessage:
        trayEvent(trayMouse(LOWORD(lp)));
        return 0;
    case kPopupMessage:
        if (Control* c = byId(static_cast<UINT>(wp)); c && c->menu)
            trackMenu(*c);
        return 0;
    case WM_SIZE:
        // Minimised or restored, by the program or the user.
        if (wp == SIZE_MINIMIZED || wp == SIZE_RESTORED)
            stateMaybeChanged();
        break;
    }
    return std::nullopt;
}

void Win32Window::command(WPARAM wp, LPARAM lp) {
    Control* c = byId(LOWORD(wp));
    if (!c)
        return;
    if (HIWORD(wp) == EN_CHANGE) {
        textEdited(*c->def);
        return;
    }
    // A click (BN_CLICKED and STN_CLICKED are both 0), or a menu entry chosen.
    const bool entry = !lp && c->menu && !c->def->parent.empty();
    const bool click = lp && c->hwnd == reinterpret_cast<HWND>(lp);
    if (HIWORD(wp) == 0 && (entry || click))
        clicked(*c->def);
}

std::optional<LRESULT> Win32Window::lifeMessage(UINT msg, WPARAM wp) {
    switch (msg) {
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
    case WM_CLOSE:
        close();
        return 0;
    case WM_QUERYENDSESSION:
        return system_.sessionMayEnd(hwnd_) ? TRUE : FALSE;
    case WM_ENDSESSION:
        system_.sessionEnds(hwnd_, wp != 0);
        return 0;
    case WM_DESTROY:
        removeTrayIcon(); // a program that ends leaves no icon behind
        break;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        if (!destroying_)
            system_.destroyed(this);
        break;
    }
    return std::nullopt;
}

std::string Win32Window::controlText(const ControlDef& d) const {
    const Control& c = at(d);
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
    return win32::narrow(captionOf(c.hwnd));
}

std::wstring Win32Window::captionOf(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

void Win32Window::setControlText(const ControlDef& d, std::string_view text) {
    Control& c = at(d);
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
    SetWindowTextW(c.hwnd, wide.c_str()); // its EN_CHANGE is setText's own
    if (c.def->autoSize)
        sizeLabel(c);
}

int Win32Window::checkValue(const ControlDef& d) const {
    return static_cast<int>(SendMessageW(at(d).hwnd, BM_GETCHECK, 0, 0));
}

void Win32Window::setCheckValue(const ControlDef& d, int value) {
    // A box of two states ignores BST_INDETERMINATE: a greyed one has three.
    const HWND box = at(d).hwnd;
    SendMessageW(box, BM_SETSTYLE, value == 2 ? BS_AUTO3STATE : BS_AUTOCHECKBOX, TRUE);
    SendMessageW(box, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void Win32Window::enableControl(const ControlDef& d, bool enabled) {
    Control& c = at(d);
    if (c.hwnd) {
        EnableWindow(c.hwnd, enabled);
    } else if (c.menu && !c.def->parent.empty()) {
        EnableMenuItem(c.menu, idOf(c), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

void Win32Window::startTimer(const ControlDef& timer) {
    SetTimer(hwnd_, idOf(at(timer)), static_cast<UINT>(timer.interval), nullptr);
}

void Win32Window::stopTimer(const ControlDef& timer) {
    KillTimer(hwnd_, idOf(at(timer)));
}

void Win32Window::setTextReadOnly(const ControlDef& d, bool readOnly) {
    SendMessageW(at(d).hwnd, EM_SETREADONLY, readOnly, 0);
}

void Win32Window::focusWindow() {
    SetForegroundWindow(hwnd_);
    if (lastFocus_ && IsWindow(lastFocus_))
        SetFocus(lastFocus_);
}

void Win32Window::focusControl(const ControlDef& d) {
    const Control& c = at(d);
    lastFocus_ = c.hwnd;
    SetFocus(c.hwnd);
}

void Win32Window::showWindow(bool first) {
    ShowWindow(hwnd_, SW_SHOW);
    if (!first) {
        // Shown again: in front of the program's other windows, and active.
        SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(hwnd_);
    }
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
    ShowWindow(hwnd_, SW_MINIMIZE); // Window tells the handler once this returns
}

void Win32Window::restoreWindow() {
    ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
}

void Win32Window::destroyWindow() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void Win32Window::navigateBrowser(const ControlDef& d, std::string_view url) {
    win32::navigateBrowser(at(d).hwnd, url);
}

} // namespace tail
