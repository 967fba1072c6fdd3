#pragma once
// The INI behaviour of the Windows profile functions, on the bytes of a file:
// section and key names match without regard to letter case, blanks around names
// and values do not count, a value in matching quotes is read without them. A
// write changes one key's line, or adds the key at the end of its section or the
// section at the end of the file, and keeps every other byte. New lines end in
// CR LF; a byte-order mark is neither written nor taken for text.
#include <cstddef>
#include <string>
#include <string_view>

namespace tail {

// GetPrivateProfileStringA on the file's bytes: copies the value, or the default
// when the section or the key is missing, into `buffer` of `size` bytes, cut to
// size - 1 bytes and NUL-terminated; returns the number of bytes copied.
std::size_t iniGetString(std::string_view ini, std::string_view section, std::string_view key,
                         std::string_view defaultValue, char* buffer, std::size_t size);

// A value handed out as GetPrivateProfileStringA does in code page 936: cut to
// whole characters in `size` - 1 bytes, the place of a character that does not
// fit left as it was and the count that of a full buffer; NUL-terminated.
std::size_t iniCopyValue(std::string_view value, char* buffer, std::size_t size);

// WritePrivateProfileStringA on the file's bytes: the file as it is after the write.
std::string iniSetString(std::string_view ini, std::string_view section, std::string_view key,
                         std::string_view value);

} // namespace tail
