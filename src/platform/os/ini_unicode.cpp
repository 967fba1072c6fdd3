/*
 * Turns a UTF-16 profile into UTF-8 text for byte-wise editing and back again, while text in UTF-8
 * or the code page passes through unchanged. iniEncodingOf picks the encoding from the leading
 * mark, and iniTextOf and iniFileOf must both be given that same value. Only UTF-16 text loses its
 * mark, so iniFileOf puts one back in that case alone.
 */
#include "platform/os/ini_unicode.h"

#include "platform/os/utf8.h"

namespace tail {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kLeMark = "\xFF\xFE";
constexpr std::string_view kBeMark = "\xFE\xFF";

// Needs at + 1 inside `bytes`. The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in
// big-endian.
unsigned unitAt(std::string_view bytes, std::size_t at, bool bigEndian) {
    const auto hi = static_cast<unsigned char>(bytes[at + (bigEndian ? 0 : 1)]);
    const auto lo = static_cast<unsigned char>(bytes[at + (bigEndian ? 1 : 0)]);
    return hi << 8 | lo;
}

void appendUnit(std::string& out, unsigned unit, bool bigEndian) {
    const char hi = static_cast<char>(unit >> 8);
    const char lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

// UTF-8 read back leniently: the three-byte form of a surrogate gives its number,
// any other byte that starts no character the replacement character.
char32_t nextLenient(std::string_view s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // A failed next leaves `at` where it was, so the same bytes can be tried as a surrogate.
    if (auto c = utf8::next(s, at))
        return *c;
    if (byte(at) == 0xED && s.size() - at >= 3 && (byte(at + 1) & 0xE0) == 0xA0 &&
        (byte(at + 2) & 0xC0) == 0x80) {
        // ED A0 80 gives 0xD000 | 0x20 << 6 | 0 = 0xD800.
        const char32_t c = 0xD000 | (byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
        at += 3;
        return c;
    }
    ++at;
    return 0xFFFD;
}

} // namespace

IniEncoding iniEncodingOf(std::string_view file) {
    if (file.starts_with(kUtf8Mark))
        return IniEncoding::Utf8;
    if (file.starts_with(kLeMark))
        return IniEncoding::Utf16Le;
    if (file.starts_with(kBeMark))
        return IniEncoding::Utf16Be;
    return IniEncoding::CodePage;
}

std::string iniTextOf(std::string_view file, IniEncoding encoding) {
    if (encoding == IniEncoding::CodePage || encoding == IniEncoding::Utf8)
        return std::string(file);
    const bool bigEndian = encoding == IniEncoding::Utf16Be;
    std::string text;
    text.reserve(file.size());
    // An odd last byte is no UTF-16 unit: Windows drops it, and so does this.
    for (std::size_t at = kLeMark.size(); at + 1 < file.size(); at += 2) {
        const unsigned unit = unitAt(file, at, bigEndian);
        if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < file.size()) {
            const unsigned low = unitAt(file, at + 2, bigEndian);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                utf8::append(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        // A surrogate without its partner also lands here; append writes it in three bytes, which
        // nextLenient can read back.
        utf8::append(text, unit);
    }
    return text;
}

std::string iniFileOf(std::string_view text, IniEncoding encoding) {
    if (encoding == IniEncoding::CodePage || encoding == IniEncoding::Utf8)
        return std::string(text);
    const bool bigEndian = encoding == IniEncoding::Utf16Be;
    std::string file(bigEndian ? kBeMark : kLeMark);
    // Enough for any text: a single byte becomes one two-byte unit, longer forms never grow, and
    // the mark takes two.
    file.reserve(text.size() * 2 + 2);
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = nextLenient(text, at);
        if (c >= 0x10000) {
            appendUnit(file, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            appendUnit(file, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            appendUnit(file, c, bigEndian);
        }
    }
    return file;
}

} // namespace tail
