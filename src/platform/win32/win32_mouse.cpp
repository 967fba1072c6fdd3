// Mouse presses and moves over labels, panels and images, and the hand cursor.
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_window_system.h"

#include <commctrl.h>

namespace tail {

namespace {

constexpr UINT_PTR kMouseSubclass = 3;

HCURSOR handCursor() {
    return LoadCursorW(nullptr, IDC_HAND);
}

// The buttons a mouse message says are held, as the handlers count them.
int heldButtons(WPARAM keys) {
    return ((keys & MK_LBUTTON) ? kLeftButton : 0) | ((keys & MK_RBUTTON) ? kRightButton : 0) |
           ((keys & MK_MBUTTON) ? kMiddleButton : 0);
}

// The button a press message is for; a double click's second press is a press too.
int pressedButton(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return kLeftButton;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        return kRightButton;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return kMiddleButton;
    default:
        return 0;
    }
}

} // namespace

void Win32Window::watchMouse(HWND control) {
    // A disabled control receives no mouse message: Windows gives it to the
    // control's parent, the panel that holds it or the window.
    SetWindowSubclass(control, mouseProc, kMouseSubclass, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK Win32Window::mouseProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                        DWORD_PTR form) {
    auto* self = reinterpret_cast<Win32Window*>(form);
    switch (msg) {
    case WM_SETCURSOR:
        // Each move sets the cursor here first and then arrives as WM_MOUSEMOVE, whose
        // handler decides: a hand shown keeps showing until then, so that a link under
        // a moving pointer never flickers to the arrow and back.
        if (LOWORD(lp) == HTCLIENT && GetCursor() == handCursor())
            return TRUE;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        self->mouse(hwnd, msg, wp);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, mouseProc, kMouseSubclass);
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

void Win32Window::mouse(HWND control, UINT msg, WPARAM wp) {
    if (Control* c = byHwnd(control)) {
        if (msg == WM_MOUSEMOVE)
            mouseMoved(*c->def, heldButtons(wp));
        else
            mousePressed(*c->def, pressedButton(msg));
    }
}

void Win32Window::setHandCursor(const ControlDef&) {
    SetCursor(handCursor());
}

void Win32Window::usualCursor(const ControlDef& over) {
    // Unless another window has set its own since.
    if (GetCursor() != handCursor())
        return;
    const HWND control = at(over).hwnd;
    auto arrow = reinterpret_cast<HCURSOR>(GetClassLongPtrW(control, GCLP_HCURSOR));
    SetCursor(arrow ? arrow : LoadCursorW(nullptr, IDC_ARROW));
}

} // namespace tail
