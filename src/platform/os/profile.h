#pragma once
// The INI profile functions, behaving as GetPrivateProfileStringA and
// WritePrivateProfileStringA. Windows: the W functions on the real path (which the
// code page may not be able to name, and which may be longer than MAX_PATH), so
// the file's bytes are what the A functions write. Linux: the program's own
// implementation of the same behaviour (platform/os/ini_profile.h).
// Section, key, default and value are 8-bit strings in the ANSI code page; the
// path is UTF-8.
#include <cstddef>
#include <string>

namespace tail::profile {

// Copies the key's value, or the default when the file, the section or the key is
// missing, into `buffer` of `size` bytes, cut to size - 1 bytes and NUL-terminated.
// Returns the number of bytes copied, the NUL not counted.
std::size_t getString(const std::string& section, const std::string& key,
                      const std::string& defaultValue, char* buffer, std::size_t size,
                      const std::string& path);

// Sets the key's value, creating the file, the section and the key as needed and
// keeping every other line. False when the file could not be written.
bool writeString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& path);

} // namespace tail::profile
