#pragma once
// The profile functions on files, the way Windows' own behave with code page 936:
// the Linux program's profile functions. A file in UTF-16 or UTF-8 behind a
// byte-order mark is read and written in its encoding (platform/os/ini_unicode.h),
// names and values passing through the code page.
#include <cstddef>
#include <string>

namespace tail {

// As GetPrivateProfileStringA; a missing or unreadable file has no keys.
std::size_t portableGetProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, char* buffer,
                                     std::size_t size, const std::string& path);

// As WritePrivateProfileStringA: creates the file, the section and the key as needed.
// False when the file could not be read or written, or when a name or the value
// is no code page text and the file is in Unicode.
bool portableWriteProfileString(const std::string& section, const std::string& key,
                                const std::string& value, const std::string& path);

} // namespace tail
