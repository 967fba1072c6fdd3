#pragma once
// The 8-bit ANSI code page of the tail and options files, which come from Chinese
// Windows systems: the program's text is UTF-8 everywhere else.
// Windows: the system's code page (CP_ACP). Linux: code page 936 (GBK).
#include <optional>
#include <string>
#include <string_view>

namespace tail::codepage {

// The code page's number (936 for GBK).
unsigned number();

// UTF-8 text in the code page; nullopt when a character has no form in it (no
// best-fit stand-ins) or the text is no valid UTF-8.
std::optional<std::string> fromUtf8(std::string_view utf8);

// Code page bytes as UTF-8; nullopt when the bytes are no text in the code page.
std::optional<std::string> toUtf8(std::string_view bytes);

} // namespace tail::codepage
