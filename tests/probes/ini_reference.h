#pragma once
// Windows' own GetPrivateProfileStringA and WritePrivateProfileStringA, the
// reference the program's profile functions are held to; the Linux build has none.
#include <cstddef>
#include <string>

namespace tail::reference {

bool available();

std::size_t getString(const std::string& section, const std::string& key, char* buffer,
                      std::size_t size, const std::string& path);

bool writeString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& path);

} // namespace tail::reference
