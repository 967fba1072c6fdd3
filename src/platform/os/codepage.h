#pragma once
// The 8-bit ANSI code page of the tail and options files, which come from Chinese
// Windows systems: the program's text is UTF-8 everywhere else.
// The system's code page: Windows' own (CP_ACP); on Linux always 936 (GBK).
// Explicit pages: any installed page on Windows; 936 and 65001 on Linux.
#include <optional>
#include <string>
#include <string_view>

namespace tail::codepage {

inline constexpr unsigned kGbk = 936;
inline constexpr unsigned kUtf8 = 65001;

// The system's code page number (936 for GBK).
unsigned number();

// UTF-8 text in code page `page`; nullopt when a character has no form in it (no
// best-fit stand-ins), the text is no valid UTF-8 or the page is not available.
std::optional<std::string> fromUtf8(std::string_view utf8, unsigned page);

// Bytes in code page `page` as UTF-8; nullopt when the bytes are no text in it.
std::optional<std::string> toUtf8(std::string_view bytes, unsigned page);

// The same in the system's code page.
inline std::optional<std::string> fromUtf8(std::string_view utf8) {
    return fromUtf8(utf8, number());
}
inline std::optional<std::string> toUtf8(std::string_view bytes) {
    return toUtf8(bytes, number());
}

} // namespace tail::codepage
