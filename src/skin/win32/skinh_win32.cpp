// SkinH.dll: the skin library of the Windows program. A CBT hook on the UI thread
// subclasses each window the program makes; the subclass answers the colour and
// erase messages from the skin. Windows that exist already are subclassed when a
// skin is applied.
#include "skin/skin_file.h"
#include "skin_paint.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using tail::skin::Paint;

// The original window procedure of a subclassed window, kept on the window.
constexpr wchar_t kOriginal[] = L"SkinH.original";

HMODULE module = nullptr;
HHOOK hook = nullptr;
DWORD hookThread = 0;
// Everything below belongs to the UI thread, which makes and skins the windows.
std::unique_ptr<Paint> paint;
std::vector<HWND> skinned; // top-level windows

WNDPROC original(HWND hwnd) {
    return reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOriginal));
}

// Puts `proc` in front of the window's procedure, once.
bool subclass(HWND hwnd, WNDPROC proc) {
    if (original(hwnd))
        return false;
    const auto previous = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    if (!previous || !SetPropW(hwnd, kOriginal, reinterpret_cast<HANDLE>(previous)))
        return false;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return true;
}

// Takes `proc` out again, unless another subclass now stands in front of it: then
// it stays, passing messages on, until the window is gone (`destroyed`, at its
// last message, when the property goes in any case).
WNDPROC unsubclass(HWND hwnd, WNDPROC proc, bool destroyed) {
    const WNDPROC next = original(hwnd);
    const bool front = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == proc;
    if (front)
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
    if (front || destroyed)
        RemovePropW(hwnd, kOriginal);
    return next;
}

// A control gets the skin's font when it has none of its own.
void giveFont(HWND control, HFONT font, HFONT replaced, BOOL redraw) {
    const auto current = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (font && (!current || current == replaced))
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    else if (!font && current && current == replaced)
        SendMessageW(control, WM_SETFONT, 0, redraw);
}

LRESULT CALLBACK topProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const WNDPROC next = original(hwnd);
    if (!next)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_ERASEBKGND:
        if (paint && paint->erase(hwnd, reinterpret_cast<HDC>(wp)))
            return 1;
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORDLG: {
        // The program answers first, so that the colours it sets itself stay.
        const LRESULT own = CallWindowProcW(next, hwnd, msg, wp, lp);
        return paint ? paint->colour(hwnd, msg, reinterpret_cast<HDC>(wp),
                                     reinterpret_cast<HWND>(lp), own)
                     : own;
    }
    case WM_NCDESTROY:
        std::erase(skinned, hwnd);
        return CallWindowProcW(unsubclass(hwnd, topProc, true), hwnd, msg, wp, lp);
    }
    return CallWindowProcW(next, hwnd, msg, wp, lp);
}

// On a control only while it is being created: it gets the skin's font once its
// own creation is done, then the subclass leaves.
LRESULT CALLBACK childProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const WNDPROC next = original(hwnd);
    if (!next)
        return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_CREATE) {
        const LRESULT result = CallWindowProcW(next, hwnd, msg, wp, lp);
        unsubclass(hwnd, childProc, false);
        if (result != -1 && paint)
            giveFont(hwnd, paint->font(), nullptr, FALSE);
        return result;
    }
    if (msg == WM_NCDESTROY)
        return CallWindowProcW(unsubclass(hwnd, childProc, true), hwnd, msg, wp, lp);
    return CallWindowProcW(next, hwnd, msg, wp, lp);
}

// The program's own windows and its dialog boxes (message boxes); never the
// system's menus, tooltips or input method windows, nor message-only windows.
bool skinnable(HWND hwnd) {
    wchar_t name[8] = {};
    GetClassNameW(hwnd, name, 8);
    if (lstrcmpW(name, L"#32770") == 0)
        return true;
    return reinterpret_cast<HMODULE>(GetClassLongPtrW(hwnd, GCLP_HMODULE)) ==
           GetModuleHandleW(nullptr);
}

// Windows skinned once call into this DLL for their whole life: it never unloads.
void pin() {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&topProc), &pinned);
}

void skinTop(HWND hwnd) {
    if (subclass(hwnd, topProc))
        skinned.push_back(hwnd);
}

LRESULT CALLBACK cbtProc(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        const HWND hwnd = reinterpret_cast<HWND>(wp);
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lp)->lpcs;
        if (!(create->style & WS_CHILD)) {
            if (create->hwndParent != HWND_MESSAGE && skinnable(hwnd))
                skinTop(hwnd);
        } else if (create->hwndParent &&
                   std::ranges::count(skinned, GetAncestor(create->hwndParent, GA_ROOT))) {
            subclass(hwnd, childProc);
        }
    }
    return CallNextHookEx(hook, code, wp, lp);
}

struct Applying {
    HFONT font;
    HFONT replaced;
};

BOOL CALLBACK fontChild(HWND child, LPARAM lp) {
    const auto* a = reinterpret_cast<const Applying*>(lp);
    giveFont(child, a->font, a->replaced, FALSE);
    return TRUE;
}

BOOL CALLBACK applyTop(HWND hwnd, LPARAM lp) {
    if (GetAncestor(hwnd, GA_PARENT) != GetDesktopWindow() || !skinnable(hwnd))
        return TRUE;
    skinTop(hwnd);
    if (std::ranges::count(skinned, hwnd)) {
        EnumChildWindows(hwnd, fontChild, lp);
        RedrawWindow(hwnd, nullptr, nullptr,
                     RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return TRUE;
}

} // namespace

extern "C" {

// Hooks the calling thread: every window it makes from now on is skinned. 1 when
// hooked (now or before), 0 when Windows refused the hook.
__declspec(dllexport) int SkinH_Attach(void) {
    if (hook)
        return hookThread == GetCurrentThreadId() ? 1 : 0;
    pin();
    hook = SetWindowsHookExW(WH_CBT, cbtProc, module, GetCurrentThreadId());
    hookThread = hook ? GetCurrentThreadId() : 0;
    return hook ? 1 : 0;
}

// Applies the skin in the file (a full path in the ANSI code page; `name` picks a
// skin in it, "" the first) to the calling thread's windows, those open now and
// those made later. 1 when applied; 0 when the file gave nothing (no change).
__declspec(dllexport) int SkinH_AttachEx(const char* skinFile, const char* name) {
    const auto skin = tail::skin::loadSkin(skinFile, name ? name : "");
    if (skin.empty())
        return 0;
    pin();
    auto replaced = std::exchange(paint, std::make_unique<Paint>(skin));
    Applying applying{paint->font(), replaced ? replaced->font() : nullptr};
    EnumThreadWindows(GetCurrentThreadId(), applyTop, reinterpret_cast<LPARAM>(&applying));
    // No control holds the old skin's font any more: its objects can go now.
    replaced.reset();
    return 1;
}

} // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        module = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Pinned once attached: this runs at the process's end, when no window will
        // paint again. The hook goes with the process; the skin's objects go here.
        if (hook && !reserved)
            UnhookWindowsHookEx(hook);
        paint.reset();
    }
    return TRUE;
}
