/*
 * Hands each call straight to Windows' A functions, which take names, values and paths in the
 * system's code page.
 */
#include "ini_reference.h"

#include <windows.h>

namespace tail::reference {

bool available() {
    return true;
}

std::size_t getString(const std::string& section, const std::string& key, char* buffer,
                      std::size_t size, const std::string& path) {
    return GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer,
                                    static_cast<DWORD>(size), path.c_str());
}

bool writeString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& path) {
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()))
        return false;
    // With all three names null, Windows flushes its cached copy of the file, so later readers
    // find the value there.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    return true;
}

} // namespace tail::reference
