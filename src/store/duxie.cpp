#include "store/duxie.h"

#include "platform/codepage.h"
#include "platform/profile.h"

namespace tail {

std::string ReadIni(std::string_view section, std::string_view key, std::string_view file) {
    const auto ansiSection = codepage::fromUtf8(section);
    const auto ansiKey = codepage::fromUtf8(key);
    if (!ansiSection || !ansiKey)
        return {};
    char buffer[255] = {};
    const std::size_t count =
        profile::getString(*ansiSection, *ansiKey, "", buffer, sizeof buffer, std::string(file));
    // When the cut falls inside a double-byte character, Windows leaves the
    // character out and still counts a full buffer: the value ends at the NUL.
    std::string_view value(buffer, count);
    value = value.substr(0, value.find('\0'));
    if (auto text = codepage::toUtf8(value))
        return *text;
    // A desktop that cuts a double-byte character in two: drop its first half.
    if (count == sizeof buffer - 1)
        if (auto text = codepage::toUtf8(value.substr(0, value.size() - 1)))
            return *text;
    return {};
}

} // namespace tail
