#pragma once
// Profile files in Unicode: Windows' profile functions read a file that begins
// with a UTF-16 (LE or BE) or UTF-8 byte-order mark in that encoding, and write
// it back whole in the same encoding, mark first; other files are in the code page.
#include <string>
#include <string_view>

namespace tail {

enum class IniEncoding { CodePage, Utf8, Utf16Le, Utf16Be };

IniEncoding iniEncodingOf(std::string_view file);

// A Unicode file's text as UTF-8, which the INI functions on bytes work on: a
// UTF-8 file as it is, mark and all; a UTF-16 file without its mark, a lone
// surrogate in the three-byte form of its number so that iniFileOf gives back
// the same bytes, and an odd last byte dropped, as Windows does.
std::string iniTextOf(std::string_view file, IniEncoding encoding);

// The file's bytes for such a text.
std::string iniFileOf(std::string_view text, IniEncoding encoding);

} // namespace tail
