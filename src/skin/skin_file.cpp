/*
 * Turns a text file of "key = value" lines, optionally grouped under "[name]" headers, into a Skin
 * whose unset fields mean "leave the look alone". loadSkin reads the bytes and hands them to
 * parse, which picks one section and passes its lines to apply, which converts each value with
 * colour, points or families. Bad input is dropped line by line and an unreadable file gives an
 * empty Skin, so a caller tests empty() and gets no reason.
 */
#include "skin/skin_file.h"

#include "platform/os/utf8.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tail::skin {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lowers only the first argument, so the second must already be lower case, as the key tables in
// apply are.
bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == y; });
}

int hexDigit(char c) {
    c = lower(c);
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "#RRGGBB", or "#RGB" as a web page writes it.
std::optional<Colour> colour(std::string_view v) {
    if (v.empty() || v.front() != '#')
        return std::nullopt;
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 3)
        return std::nullopt;
    int digits[6];
    for (std::size_t i = 0; i < v.size(); ++i)
        if ((digits[i] = hexDigit(v[i])) < 0)
            return std::nullopt;
    // Reads only the digits the loop above filled. In "#1E90FF" red is 1 * 16 + 14 = 30; in "#abc"
    // it is 10 * 17 = 170, which is 0xAA.
    auto channel = [&](int i) {
        const int value = v.size() == 6 ? digits[2 * i] * 16 + digits[2 * i + 1]
                                        : digits[i] * 17; // "#abc" is "#aabbcc"
        return static_cast<std::uint8_t>(value);
    };
    return Colour{channel(0), channel(1), channel(2)};
}

// A point size such as "9" or "10.5", from 1 to 72. Read by hand: the C library's
// number reading follows the locale's decimal mark.
std::optional<double> points(std::string_view v) {
    double value = 0;
    std::size_t i = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        if ((value = value * 10 + (v[i] - '0')) > 72)
            return std::nullopt;
    if (i == 0)
        return std::nullopt;
    if (i < v.size() && v[i] == '.') {
        double scale = 0.1;
        const std::size_t start = ++i;
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, scale /= 10)
            value += (v[i] - '0') * scale;
        if (i == start)
            return std::nullopt;
    }
    // The range is checked again because the fraction counts too: "72.5" passes the first loop and
    // is refused here, as are "0.5" and "9pt". "10.5" gives 10 + 5 * 0.1.
    if (i != v.size() || value < 1 || value > 72)
        return std::nullopt;
    return value;
}

// Comma-separated names, each optionally in double quotes. Names that are empty,
// too long, not UTF-8 or hold control characters are left out.
std::vector<std::string> families(std::string_view v) {
    std::vector<std::string> out;
    while (!v.empty() && out.size() < kMaxFontFamilies) {
        // With no comma left, find gives npos and the minimum takes the whole rest; the same clamp
        // below keeps remove_prefix within the view.
        const std::size_t comma = std::min(v.find(','), v.size());
        std::string_view name = trim(v.substr(0, comma));
        v.remove_prefix(std::min(comma + 1, v.size()));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = trim(name.substr(1, name.size() - 2));
        const bool control = std::any_of(name.begin(), name.end(), [](char c) {
            // Without the cast, bytes of non-ASCII UTF-8 letters would be negative where char is
            // signed and count as control characters.
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"';
        });
        if (!name.empty() && name.size() <= kMaxFamilyBytes && !control && utf8::valid(name))
            out.emplace_back(name);
    }
    return out;
}

void apply(Skin& skin, std::string_view key, std::string_view value) {
    struct ColourKey {
        std::string_view key;
        std::optional<Colour> Skin::*field;
    };
    static constexpr ColourKey kColours[] = {
        {"window.background", &Skin::windowBackground},
        {"window.text", &Skin::windowText},
        {"button.face", &Skin::buttonFace},
        {"button.text", &Skin::buttonText},
        {"textbox.background", &Skin::textBoxBackground},
        {"textbox.text", &Skin::textBoxText},
        {"label.text", &Skin::labelText},
    };
    for (const auto& c : kColours)
        if (sameKey(key, c.key)) {
            // A value that does not parse leaves the field as it was, so an earlier good line for
            // the same key stands; of several good ones the last wins.
            if (auto rgb = colour(value))
                skin.*c.field = rgb;
            return;
        }
    if (sameKey(key, "font.families")) {
        if (auto names = families(value); !names.empty())
            skin.fontFamilies = std::move(names);
    } else if (sameKey(key, "font.size")) {
        if (auto size = points(value))
            skin.fontPoints = size;
    }
}

} // namespace

bool Skin::empty() const {
    return *this == Skin{};
}

Skin parse(std::string_view bytes, std::string_view name) {
    bytes = bytes.substr(0, kMaxFileBytes);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    Skin skin;
    // Before the first "[name]" line: the unnamed skin, which "" picks when it has
    // any line at all; otherwise "" picks the first section.
    bool inWanted = name.empty();
    bool sawUnnamedLine = false;
    bool inSection = false;
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        if (line.size() > kMaxLineBytes)
            continue;
        // Goes before trim, which strips only spaces and tabs and would stop at the carriage
        // return.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string_view section = trim(line.substr(1, line.size() - 2));
            if (inWanted && (inSection || sawUnnamedLine))
                break; // the wanted skin has ended
            inSection = true;
            // Section names are compared with case, unlike keys. Once a wanted section ends the
            // loop breaks, so a second section of the same name is not read.
            inWanted = name.empty() || section == name;
            continue;
        }
        if (!inSection)
            sawUnnamedLine = true;
        if (!inWanted)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // Splits at the first equals sign, so a value may hold more of them.
        apply(skin, trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
    }
    return skin;
}

std::optional<std::string> readSkinFile(const char* path) {
    if (!path || !*path)
        return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    std::string bytes(kMaxFileBytes, '\0');
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short read is normal at the end of the file; only ferror tells it from a failure.
    if (std::ferror(file.get()))
        return std::nullopt;
    bytes.resize(read);
    return bytes;
}

Skin loadSkin(const char* path, std::string_view name) {
    const auto bytes = readSkinFile(path);
    return bytes ? parse(*bytes, name) : Skin{};
}

} // namespace tail::skin
