#pragma once
// The profile functions on files, the way Windows' own behave: the Linux
// program's profile functions and the reference the tests hold them to.
#include <cstddef>
#include <string>

namespace tail {

// As GetPrivateProfileStringA; a missing or unreadable file has no keys.
std::size_t portableGetProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, char* buffer,
                                     std::size_t size, const std::string& path);

// As WritePrivateProfileStringA: creates the file, the section and the key as needed.
// False when the file could not be read or written.
bool portableWriteProfileString(const std::string& section, const std::string& key,
                                const std::string& value, const std::string& path);

} // namespace tail
