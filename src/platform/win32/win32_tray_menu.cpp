// A window's pop-up menus and its tray icon.
#include "platform/win32/dpi.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_window_system.h"

#include <cwchar>
#include <shellapi.h>
#include <stdexcept>
#include <utility>

namespace tail {

TrayMouse Win32Window::trayMouse(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
        return TrayMouse::Move;
    case WM_LBUTTONDOWN:
        return TrayMouse::LeftDown;
    case WM_LBUTTONUP:
        return TrayMouse::LeftUp;
    case WM_LBUTTONDBLCLK:
        return TrayMouse::LeftDoubleClick;
    case WM_RBUTTONDOWN:
        return TrayMouse::RightDown;
    case WM_RBUTTONUP:
        return TrayMouse::RightUp;
    default:
        return TrayMouse::Other;
    }
}

void Win32Window::createMenus() {
    // A top-level menu is a pop-up; its entries follow it in the table.
    for (const auto& d : def().controls) {
        if (d.kind != ControlKind::Menu)
            continue;
        Control& c = at(d);
        if (d.parent.empty()) {
            c.menu = CreatePopupMenu();
            c.caption = std::string(d.caption);
        } else if (const ControlDef* menu = def().find(d.parent)) {
            c.menu = at(*menu).menu;
            AppendMenuW(c.menu, MF_STRING, idOf(c), win32::widen(d.caption).c_str());
        }
        if (!c.menu)
            throw std::runtime_error("cannot create menu " + std::string(d.name));
    }
}

void Win32Window::popUp(const ControlDef& menu) {
    // The menu runs a loop of its own until it closes: not inside the caller's handler.
    PostMessageW(hwnd_, kPopupMessage, idOf(at(menu)), 0);
}

void Win32Window::trackMenu(Control& menu) {
    if (system_.exitCode())
        return;
    POINT at{};
    GetCursorPos(&at);
    // Without the window in the foreground, a menu popped up from the tray stays
    // open when the user clicks elsewhere; the message after it lets the next
    // click close it at once.
    SetForegroundWindow(hwnd_);
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    // The chosen entry comes back as WM_COMMAND, as a click.
    TrackPopupMenuEx(menu.menu, align | TPM_RIGHTBUTTON, at.x, at.y, hwnd_, nullptr);
    PostMessageW(hwnd_, WM_NULL, 0, 0);
}

bool Win32Window::notifyTray(DWORD message) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = kTrayIconId;
    if (message != NIM_DELETE) {
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kTrayMessage;
        data.hIcon = trayIcon_;
        wcsncpy(data.szTip, trayTip_.c_str(), std::size(data.szTip) - 1);
    }
    return Shell_NotifyIconW(message, &data) != 0;
}

void Win32Window::loadTrayIcon() {
    // The program's icon at the tray's size; a build without it shows Windows' own.
    const UINT dpi = win32::trayDpi();
    HICON icon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               win32::metric(SM_CXSMICON, dpi),
                                               win32::metric(SM_CYSMICON, dpi), 0));
    if (!icon)
        icon = CopyIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(32512))); // IDI_APPLICATION
    if (!icon)
        return; // the one it had stays
    if (trayIcon_)
        DestroyIcon(trayIcon_);
    trayIcon_ = icon;
}

bool Win32Window::showTrayIcon(std::string_view tip) {
    loadTrayIcon(); // the tray's size may have changed since the last time
    trayTip_ = win32::widen(tip);
    return notifyTray(NIM_ADD);
}

void Win32Window::hideTrayIcon() {
    notifyTray(NIM_DELETE);
}

void Win32Window::shellRestarted() {
    if (!trayIconShown())
        return;
    // Explorer sends this when it restarts, which forgets every icon, and also when
    // the taskbar's scale changes (a display-scale change, docking, a remote
    // session), where the old icon still exists and an add fails: the icon is then
    // updated in place. Either way it is drawn again at the tray's new size.
    loadTrayIcon();
    if (!notifyTray(NIM_ADD) && !notifyTray(NIM_MODIFY))
        trayIconGone();
}

} // namespace tail
