#include "platform/win32/win32_folders.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace tail {

std::optional<std::string> Win32Folders::programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::nullopt;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return std::nullopt;
    // A drive's root keeps its separator: "C:\".
    if (cut == 2 && path[1] == L':')
        ++cut;
    // A name with a lone surrogate has no UTF-8 form: the folder cannot be named.
    return win32::narrowExact(std::wstring_view(path).substr(0, cut));
}

} // namespace tail
