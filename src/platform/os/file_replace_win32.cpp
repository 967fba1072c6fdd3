#include "platform/os/file_replace.h"

#include <windows.h>

namespace tail {

namespace {

// How long a replace waits for a file another program holds, and how often it
// tries meanwhile. Scanners and indexers hold a file they look at for some tens
// of milliseconds; the save runs as the window closes, where a second is short.
constexpr ULONGLONG kWaitMs = 1000;
constexpr DWORD kStepMs = 50;

// Errors of a file that another program has open for the moment. Windows refuses
// to replace a file open without delete sharing, or one being deleted, with
// access denied.
bool held(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
           code == ERROR_ACCESS_DENIED;
}

// Whether another program has the file open so that it cannot be replaced: an
// open for deletion, which the file's permissions would allow, is refused for
// sharing then.
bool heldByAnotherProgram(const std::filesystem::path& file) {
    HANDLE h =
        CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// The system's own words for the error, in the user's language.
std::string systemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text ? text : L"", n);
    if (text)
        LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L' ' || words.back() == L'.'))
        words.pop_back();
    if (words.empty())
        return "Windows 错误 " + std::to_string(code);
    const std::u8string utf8 = std::filesystem::path(words).u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace

std::optional<std::string> renameOver(const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return std::nullopt;
        const DWORD code = GetLastError();
        if (!held(code) || GetTickCount64() - start >= kWaitMs) {
            if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                (code == ERROR_ACCESS_DENIED && heldByAnotherProgram(to)))
                return "另一个程序正在使用这个文件（例如杀毒软件、OneDrive 或搜索索引），"
                       "请稍后再试";
            return systemText(code);
        }
        Sleep(kStepMs);
    }
}

} // namespace tail
