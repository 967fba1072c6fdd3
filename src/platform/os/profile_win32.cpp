#include "platform/os/codepage.h"
#include "platform/os/profile.h"

#include <algorithm>
#include <optional>
#include <windows.h>

namespace tail::profile {

namespace {

std::wstring wide(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

// The A functions take an ANSI path. A path the code page cannot hold (a folder
// named with an emoji, say) is given by its short name, which is ASCII; a file
// has one only once it exists. Backslashes throughout, or the functions may take
// the name for one in the Windows folder.
std::optional<std::string> ansiPath(const std::string& utf8) {
    auto path = codepage::fromUtf8(utf8);
    if (!path) {
        std::wstring name = wide(utf8);
        for (wchar_t& c : name)
            if (c == L'/')
                c = L'\\';
        const DWORD n = GetShortPathNameW(name.c_str(), nullptr, 0);
        if (n == 0)
            return std::nullopt;
        std::wstring shortName(n, L'\0');
        const DWORD got = GetShortPathNameW(name.c_str(), shortName.data(), n);
        if (got == 0 || got >= n)
            return std::nullopt;
        shortName.resize(got);
        if (!std::all_of(shortName.begin(), shortName.end(), [](wchar_t c) { return c < 0x80; }))
            return std::nullopt;
        path = std::string(shortName.begin(), shortName.end());
    }
    for (char& c : *path)
        if (c == '/')
            c = '\\';
    return path;
}

} // namespace

std::size_t getString(const std::string& section, const std::string& key,
                      const std::string& defaultValue, char* buffer, std::size_t size,
                      const std::string& path) {
    auto file = ansiPath(path);
    if (!file) {
        const std::size_t n = size ? std::min(defaultValue.size(), size - 1) : 0;
        if (size) {
            defaultValue.copy(buffer, n);
            buffer[n] = '\0';
        }
        return n;
    }
    return GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer,
                                    static_cast<DWORD>(size), file->c_str());
}

bool writeString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& path) {
    auto file = ansiPath(path);
    if (!file)
        return false;
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file->c_str()))
        return false;
    // Windows may keep the file in a cache; all-null arguments write it out now.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file->c_str());
    return true;
}

} // namespace tail::profile
