/*
 * Decodes, checks, counts and writes UTF-8. valid relies on next for everything beyond ASCII, so
 * the two accept the same text. append checks nothing: it writes a surrogate in three bytes, which
 * next then refuses.
 */
#include "platform/os/utf8.h"

namespace tail::utf8 {

// `at` must be below s.size(), as the first byte is read unchecked. After nullopt the caller has
// to move on itself, or a loop would not end.
std::optional<char32_t> next(std::string_view s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned c = byte(at);
    if (c < 0x80) {
        ++at;
        return c;
    }
    std::size_t extra;
    char32_t min, cp;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
        return std::nullopt;
    }
    // Of E4 BD at the end of the text, 2 bytes are left where more than 2 are needed.
    if (s.size() - at <= extra)
        return std::nullopt;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 where two bytes begin.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    at += extra + 1;
    return cp;
}

bool valid(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size()) {
        // ASCII runs are most of any text: skip them without decoding.
        if (static_cast<unsigned char>(s[at]) < 0x80) {
            ++at;
            continue;
        }
        if (!next(s, at))
            return false;
    }
    return true;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace tail::utf8
