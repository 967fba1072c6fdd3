#include "platform/os/ini_profile.h"

#include "platform/os/codepage.h"
#include "platform/os/file_io.h"
#include "platform/os/ini_text.h"
#include "platform/os/ini_unicode.h"
#include "platform/os/utf8.h"

#include <algorithm>
#include <optional>

namespace tail {

namespace {

// Far beyond any options file; a larger one is not taken for one.
constexpr std::uintmax_t kMaxIniBytes = 16 * 1024 * 1024;

std::optional<std::string> unicode(const std::string& bytes) {
    return codepage::toUtf8(bytes, codepage::kGbk);
}

// A value from a Unicode file in the code page, as Windows hands it to the A
// functions: a character the code page lacks becomes "?", one for each UTF-16
// unit it takes.
std::string inCodePage(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const auto c = utf8::next(text, at);
        if (!c) {
            ++at;
            out += '?';
            continue;
        }
        if (auto bytes = codepage::fromUtf8(text.substr(start, at - start), codepage::kGbk))
            out += *bytes;
        else
            out += *c >= 0x10000 ? "??" : "?";
    }
    return out;
}

} // namespace

std::size_t portableGetProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, char* buffer,
                                     std::size_t size, const std::string& path) {
    const FileRead file = readFile(path, kMaxIniBytes);
    const std::string& bytes = file.status == FileRead::Status::Ok ? file.bytes : "";
    const IniEncoding encoding = iniEncodingOf(bytes);
    if (encoding == IniEncoding::CodePage)
        return iniGetString(bytes, section, key, defaultValue, buffer, size);
    const auto wideSection = unicode(section);
    const auto wideKey = unicode(key);
    const auto wideDefault = unicode(defaultValue);
    if (!wideSection || !wideKey || !wideDefault)
        return iniGetString("", section, key, defaultValue, buffer, size);
    // The whole value first, in the file's text; then in the code page, cut.
    const std::string text = iniTextOf(bytes, encoding);
    std::string value(std::max(text.size(), wideDefault->size()) + 1, '\0');
    value.resize(
        iniGetString(text, *wideSection, *wideKey, *wideDefault, value.data(), value.size()));
    return iniCopyValue(inCodePage(value), buffer, size);
}

bool portableWriteProfileString(const std::string& section, const std::string& key,
                                const std::string& value, const std::string& path) {
    const FileRead file = readFile(path, kMaxIniBytes);
    if (file.status == FileRead::Status::Failed)
        return false;
    const IniEncoding encoding = iniEncodingOf(file.bytes);
    if (encoding == IniEncoding::CodePage)
        return !writeFile(path, iniSetString(file.bytes, section, key, value));
    // New lines go in the file's own encoding: never a file of two encodings.
    const auto wideSection = unicode(section);
    const auto wideKey = unicode(key);
    const auto wideValue = unicode(value);
    if (!wideSection || !wideKey || !wideValue)
        return false;
    const std::string text =
        iniSetString(iniTextOf(file.bytes, encoding), *wideSection, *wideKey, *wideValue);
    return !writeFile(path, iniFileOf(text, encoding));
}

} // namespace tail
