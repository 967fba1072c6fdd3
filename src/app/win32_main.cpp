// The Windows program: the portable program on Win32 windows and desktop services.
#include "forms/program.h"
#include "platform/win32/dpi.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_window_system.h"
#include "store/data_folder.h"

#include <commctrl.h>
#include <exception>
#include <ole2.h>
#include <string>
#include <windows.h>

namespace {

// A path as one spelling: long names, lower case, a separator at the end.
std::wstring comparable(const std::wstring& path) {
    std::wstring longName(32768, L'\0');
    const DWORD n = GetLongPathNameW(path.c_str(), longName.data(), DWORD(longName.size()));
    longName.resize(n > 0 && n < longName.size() ? n : 0);
    if (longName.empty())
        longName = path;
    CharLowerBuffW(longName.data(), DWORD(longName.size()));
    if (!longName.empty() && longName.back() != L'\\')
        longName += L'\\';
    return longName;
}

// Explorer runs a program opened inside a zip from a copy of that one file in the
// temporary folder (so do the archivers): its data folder would go with the copy,
// and its skin was never there.
bool runFromTheTemporaryFolder(HINSTANCE instance) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring program(32768, L'\0');
    const DWORD m = GetModuleFileNameW(instance, program.data(), DWORD(program.size()));
    if (n == 0 || n > MAX_PATH || m == 0 || m >= program.size())
        return false;
    program.resize(m);
    program.resize(program.find_last_of(L"\\/") + 1);
    return comparable(program).starts_with(comparable(temp));
}

int runProgram(HINSTANCE instance) {
    if (runFromTheTemporaryFolder(instance)) {
        MessageBoxW(
            nullptr,
            L"本程序是直接从压缩包里打开的，它现在在临时文件夹中运行：这样小尾巴无法保存，"
            L"皮肤也没有加载。\n\n请先把整个压缩包解压到一个文件夹（在压缩包上点右键，选"
            L"“全部解压缩”），例如桌面，再运行解压出来的 xinglu-tail.exe。\n\n程序没有启动。",
            tail::win32::widen(tail::kAppTitle).c_str(), MB_OK | MB_ICONWARNING);
        return 1;
    }
    try {
        tail::Win32Desktop desktop(instance);
        tail::Win32WindowSystem windows(instance, tail::kAppTitle);
        tail::Program program(desktop, windows);
        windows.sessionEnd = {
            .save = [&program] { return tail::saveProblemsMessage(program.form1().saveFiles()); },
            .tell =
                [&desktop](const std::string& text) {
                    desktop.shell.messageBox(text, tail::kAppTitle);
                },
        };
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
