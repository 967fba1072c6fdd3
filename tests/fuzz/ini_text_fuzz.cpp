// The INI functions on any file: a read never runs past its buffer, and a write
// followed by a read gives back the value written, leaves every other line and
// every other key's value as it was, and grows the file by the new lines alone.
#include "fuzz_check.h"
#include "platform/os/ini_text.h"

#include <algorithm>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

using tail::fuzz::check;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// A read through a buffer of `size` bytes, which must stay within it.
std::string get(std::string_view ini, std::string_view section, std::string_view key,
                std::string_view fallback, std::size_t size) {
    // The buffer is exactly `size` bytes, so ASan sees any byte written past it.
    std::vector<char> buffer(size, '\x7f');
    const std::size_t n = tail::iniGetString(ini, section, key, fallback, buffer.data(), size);
    if (size == 0) {
        check(n == 0, "an empty buffer holds nothing");
        return {};
    }
    check(n < size, "the count leaves room for the NUL");
    check(buffer[n] == '\0' || buffer[size - 1] == '\0', "the value is NUL-terminated");
    return std::string(buffer.data(), n);
}

// What the file format can hold: a name or value on one line, with no NUL.
bool oneLine(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The value a read gives for `value` written: blanks around it and one pair of
// matching quotes do not count.
std::string_view readBack(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(24);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::string otherSection = in.ConsumeRandomLengthString(24);
    const std::string otherKey = in.ConsumeRandomLengthString(24);
    const std::size_t bufferSize = in.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string ini = in.ConsumeRemainingBytesAsString();

    get(ini, section, key, value, bufferSize);

    // Names the format can hold: not empty, on one line; a key that would read
    // as a section line, split at its own '=' or, first in the file, pass for a
    // byte-order mark cannot be written.
    const std::string_view s = trim(section), k = trim(key);
    if (!oneLine(section) || !oneLine(key) || !oneLine(value) || k.empty() || k.front() == '[' ||
        k.find('=') != std::string_view::npos || k.starts_with("\xEF\xBB\xBF"))
        return 0;

    const std::string written = tail::iniSetString(ini, section, key, value);
    check(get(written, section, key, "<missing>", 4096) == readBack(value),
          "the value written reads back");

    // Only one line changed or new lines added: what differs between the files is
    // within one line of the old file.
    const std::size_t same =
        std::mismatch(ini.begin(), ini.end(), written.begin(), written.end()).first - ini.begin();
    const std::size_t room = std::min(ini.size(), written.size()) - same;
    const std::size_t sameEnd =
        std::mismatch(ini.rbegin(), ini.rbegin() + room, written.rbegin()).first - ini.rbegin();
    const std::string_view removed =
        std::string_view(ini).substr(same, ini.size() - same - sameEnd);
    check(removed.find_first_of("\r\n") == std::string_view::npos,
          "no line end of the old file is lost");
    // "[section]", "key=value" and the line end that the old last line lacked.
    const std::size_t newLines = s.size() + 4 + k.size() + 1 + value.size() + 2 + 2;
    check(written.size() <= ini.size() + newLines, "the file grows by the new lines at most");

    // Any other key reads as before.
    if (oneLine(otherSection) && oneLine(otherKey) &&
        !(sameName(trim(otherSection), s) && sameName(trim(otherKey), k)))
        check(get(written, otherSection, otherKey, "<missing>", 4096) ==
                  get(ini, otherSection, otherKey, "<missing>", 4096),
              "another key keeps its value");
    return 0;
}
