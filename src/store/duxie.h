#pragma once
// Module duxie: reading one value from an INI file.
#include <string>
#include <string_view>

namespace tail {

// The key's value as UTF-8 text, or the empty text when the file, the section or
// the key is missing. Read through a buffer of 255 bytes, so a value comes back
// cut to its first 254 bytes in the ANSI code page.
std::string ReadIni(std::string_view section, std::string_view key, std::string_view file);

} // namespace tail
