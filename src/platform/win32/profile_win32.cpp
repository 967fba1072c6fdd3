#include "platform/codepage.h"
#include "platform/profile.h"

#include <windows.h>

namespace tail::profile {

namespace {

// The A functions take an ANSI path. Backslashes throughout, or the functions may
// take the name for one in the Windows folder.
std::optional<std::string> ansiPath(const std::string& utf8) {
    auto path = codepage::fromUtf8(utf8);
    if (path)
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
