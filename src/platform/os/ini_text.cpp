#include "platform/os/ini_text.h"

#include <algorithm>
#include <optional>

namespace tail {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

// Ctrl+Z counts as a blank: old editors ended text files with it.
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

// Names compare without regard to the case of ASCII letters; other bytes as they are.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

enum class Kind { Blank, Section, Entry };

struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t next = 0;  // first byte after its LF, or the end of the file
    Kind kind = Kind::Blank;
    std::string_view name;                 // section or key name
    std::optional<std::string_view> value; // none for a line without '='
};

// A line ends at CR LF, at CR or at LF. A NUL ends the line's text.
Line parse(std::string_view ini, std::size_t begin) {
    Line line;
    line.begin = begin;
    const std::size_t eol = ini.find_first_of("\r\n", begin);
    const std::size_t end = eol == std::string_view::npos ? ini.size() : eol;
    line.next = end;
    if (line.next < ini.size() && ini[line.next++] == '\r' && line.next < ini.size() &&
        ini[line.next] == '\n')
        ++line.next;
    std::string_view text = ini.substr(begin, end - begin);
    text = trim(text.substr(0, text.find('\0')));
    if (text.empty())
        return line;
    if (text.front() == '[') {
        const std::size_t close = text.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = Kind::Section;
            line.name = trim(text.substr(1, close - 1));
            return line;
        }
    }
    line.kind = Kind::Entry;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        line.name = text;
    } else {
        line.name = trim(text.substr(0, eq));
        line.value = trim(text.substr(eq + 1));
    }
    return line;
}

std::size_t firstLine(std::string_view ini) {
    return ini.starts_with(kBom) ? kBom.size() : 0;
}

// Where a section and one of its keys stand in the file: the first section of that
// name; within it, the first key of that name.
struct Place {
    bool sectionFound = false;
    std::size_t afterLastEntry = 0; // after the section's last non-blank line
    std::optional<Line> key;
};

Place find(std::string_view ini, std::string_view section, std::string_view key) {
    Place place;
    // Keys before the first section header belong to the section without a name.
    bool inside = section.empty();
    place.sectionFound = inside;
    place.afterLastEntry = firstLine(ini);
    for (std::size_t at = firstLine(ini); at < ini.size();) {
        Line line = parse(ini, at);
        at = line.next;
        if (line.kind == Kind::Section) {
            if (inside)
                break;
            inside = sameName(line.name, section);
            if (inside) {
                place.sectionFound = true;
                place.afterLastEntry = line.next;
            }
        } else if (inside && line.kind == Kind::Entry) {
            place.afterLastEntry = line.next;
            if (sameName(line.name, key)) {
                place.key = line;
                break;
            }
        }
    }
    return place;
}

bool isLeadByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

std::size_t iniCopyValue(std::string_view value, char* buffer, std::size_t size) {
    if (size == 0)
        return 0;
    if (value.size() < size) {
        std::copy(value.begin(), value.end(), buffer);
        buffer[value.size()] = '\0';
        return value.size();
    }
    std::size_t fits = 0;
    while (fits < size - 1) {
        const std::size_t width = isLeadByte(value[fits]) ? 2 : 1;
        if (fits + width > size - 1)
            break;
        fits += width;
    }
    std::copy_n(value.data(), fits, buffer);
    buffer[size - 1] = '\0';
    return size - 1;
}

std::size_t iniGetString(std::string_view ini, std::string_view section, std::string_view key,
                         std::string_view defaultValue, char* buffer, std::size_t size) {
    const Place place = find(ini, trim(section), trim(key));
    if (!place.key || !place.key->value) {
        while (!defaultValue.empty() && defaultValue.back() == ' ')
            defaultValue.remove_suffix(1);
        return iniCopyValue(defaultValue, buffer, size);
    }
    std::string_view value = *place.key->value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return iniCopyValue(value, buffer, size);
}

std::string iniSetString(std::string_view ini, std::string_view section, std::string_view key,
                         std::string_view value) {
    section = trim(section);
    key = trim(key);
    while (!value.empty() && isBlank(value.front()))
        value.remove_prefix(1);
    const Place place = find(ini, section, key);

    std::string out;
    out.reserve(ini.size() + section.size() + key.size() + value.size() + 8);
    auto keyLine = [&](std::string_view name) { out.append(name).append("=").append(value); };

    if (place.key) {
        // The key's line becomes name=value; its own line end stays as it was.
        const Line& line = *place.key;
        std::size_t end = line.next;
        if (end > line.begin && ini[end - 1] == '\n')
            --end;
        if (end > line.begin && ini[end - 1] == '\r')
            --end;
        out.append(ini.substr(0, line.begin));
        keyLine(line.name);
        out.append(ini.substr(end));
        return out;
    }

    const std::size_t at = place.sectionFound ? place.afterLastEntry : ini.size();
    out.append(ini.substr(0, at));
    if (out.size() > firstLine(ini) && out.back() != '\n' && out.back() != '\r')
        out.append(kCrLf);
    if (!place.sectionFound)
        out.append("[").append(section).append("]").append(kCrLf);
    keyLine(key);
    out.append(kCrLf);
    out.append(ini.substr(at));
    return out;
}

} // namespace tail
