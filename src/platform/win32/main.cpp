// The Windows program: the portable program on Win32 windows and desktop services.
#include "forms/program.h"
#include "platform/win32/dpi.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_window_system.h"

#include <commctrl.h>
#include <exception>
#include <ole2.h>
#include <windows.h>

namespace {

int runProgram(HINSTANCE instance) {
    try {
        tail::Win32Desktop desktop(instance);
        tail::Win32WindowSystem windows(instance, tail::kAppTitle);
        tail::Program program(desktop, windows);
        program.start();
        return windows.run();
    } catch (const std::exception& e) {
        MessageBoxW(nullptr, tail::win32::widen(e.what()).c_str(),
                    tail::win32::widen(tail::kAppTitle).c_str(), MB_OK | MB_ICONERROR);
        return 1;
    }
}

// Libraries loaded by name, by the program or by the system's own libraries on
// its behalf, come from the system folder only: a portable program is run from
// folders such as Downloads, where a DLL of a system library's name may have been
// planted beside it. Windows 7 has the function only with KB2533623.
void loadLibrariesFromTheSystemFolderOnly() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (auto set = reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
            kernel32 ? GetProcAddress(kernel32, "SetDefaultDllDirectories") : nullptr)))
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    loadLibrariesFromTheSystemFolderOnly();
    tail::win32::enableDpiAwareness();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The browser control is an OLE object that runs on this, the UI thread; the
    // windows, and it with them, are gone before OLE is.
    const bool ole = SUCCEEDED(OleInitialize(nullptr));
    const int code = runProgram(instance);
    if (ole)
        OleUninitialize();
    return code;
}
