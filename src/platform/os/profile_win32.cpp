#include "platform/os/profile.h"

#include <algorithm>
#include <vector>
#include <windows.h>

namespace tail::profile {

namespace {

std::wstring widen(UINT page, const std::string& bytes) {
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(page, 0, bytes.data(), size, out.data(), n);
    return out;
}

// The bytes that the A functions would see: the code page without flags, as
// Windows converts between the A and the W functions itself.
std::string narrow(const wchar_t* text, int size) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, size, out.data(), n, nullptr, nullptr);
    return out;
}

// Backslashes throughout, or the functions may take the name for one in the
// Windows folder.
std::wstring widePath(const std::string& utf8) {
    std::wstring path = widen(CP_UTF8, utf8);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The file functions take a path of any length in its extended form.
std::wstring extended(const std::wstring& path) {
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    if (path.starts_with(L"\\\\") && !path.starts_with(L"\\\\?\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

// The profile functions make a path whole in a buffer of MAX_PATH characters and
// fail on a longer one: such a file is worked on through a copy in the
// temporary folder, copied back after a write.
class ProfileFile {
  public:
    explicit ProfileFile(const std::string& utf8) : path_(widePath(utf8)) {
        if (path_.size() < MAX_PATH)
            return;
        wchar_t folder[MAX_PATH + 1];
        wchar_t name[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
        if (n == 0 || n > MAX_PATH || !GetTempFileNameW(folder, L"ini", 0, name)) {
            failed_ = true;
            return;
        }
        copy_ = name;
        // A missing file leaves the copy empty, which reads and writes as a new file.
        if (!CopyFileW(extended(path_).c_str(), copy_.c_str(), FALSE) &&
            GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
            failed_ = true;
    }
    ~ProfileFile() {
        if (!copy_.empty())
            DeleteFileW(copy_.c_str());
    }
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    bool failed() const { return failed_; }
    const wchar_t* name() const { return copy_.empty() ? path_.c_str() : copy_.c_str(); }
    bool copyBack() const {
        return copy_.empty() || CopyFileW(copy_.c_str(), extended(path_).c_str(), FALSE);
    }

  private:
    std::wstring path_;
    std::wstring copy_;
    bool failed_ = false;
};

// A value cut to the buffer keeps whole characters; the place a character that
// does not fit would have taken is not written, and the count is that of a full
// buffer, as GetPrivateProfileStringA does.
std::size_t copyOut(const wchar_t* value, int length, char* buffer, std::size_t size) {
    std::size_t at = 0;
    bool full = false;
    for (int i = 0; i < length;) {
        const int units = IS_HIGH_SURROGATE(value[i]) && i + 1 < length ? 2 : 1;
        const std::string bytes = narrow(value + i, units);
        if (at + bytes.size() > size - 1) {
            full = true;
            break;
        }
        std::copy(bytes.begin(), bytes.end(), buffer + at);
        at += bytes.size();
        i += units;
    }
    const std::size_t count = full ? size - 1 : at;
    buffer[count] = '\0';
    return count;
}

} // namespace

std::size_t getString(const std::string& section, const std::string& key,
                      const std::string& defaultValue, char* buffer, std::size_t size,
                      const std::string& path) {
    if (size == 0)
        return 0;
    const std::wstring wideDefault = widen(CP_ACP, defaultValue);
    const ProfileFile file(path);
    if (file.failed())
        return copyOut(wideDefault.c_str(), static_cast<int>(wideDefault.size()), buffer, size);
    // A buffer of as many characters as the caller's has bytes, as the A function
    // reads with: a longer value is cut in characters first.
    std::vector<wchar_t> value(size, L'\0');
    const DWORD n = GetPrivateProfileStringW(widen(CP_ACP, section).c_str(),
                                             widen(CP_ACP, key).c_str(), wideDefault.c_str(),
                                             value.data(), static_cast<DWORD>(size), file.name());
    return copyOut(value.data(), static_cast<int>(n), buffer, size);
}

bool writeString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& path) {
    const ProfileFile file(path);
    if (file.failed())
        return false;
    if (!WritePrivateProfileStringW(widen(CP_ACP, section).c_str(), widen(CP_ACP, key).c_str(),
                                    widen(CP_ACP, value).c_str(), file.name()))
        return false;
    // Windows may keep the file in a cache; all-null arguments write it out now.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.name());
    return file.copyBack();
}

} // namespace tail::profile
