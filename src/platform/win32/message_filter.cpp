/*
 * Lets one message through to one window, whatever the sender's privilege level; where user32
 * lacks the function, the call does nothing.
 */
#include "platform/win32/message_filter.h"

namespace tail::win32 {

void acceptFromAnyProcess(HWND hwnd, UINT msg) {
    using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (auto filter = reinterpret_cast<Filter>(reinterpret_cast<void*>(
            user32 ? GetProcAddress(user32, "ChangeWindowMessageFilterEx") : nullptr)))
        filter(hwnd, msg, 1 /* MSGFLT_ALLOW */, nullptr);
}

} // namespace tail::win32
