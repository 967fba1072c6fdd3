#include "store/options.h"

#include "base/tail_slot.h"
#include "platform/os/codepage.h"
#include "platform/os/file_io.h"
#include "platform/os/profile.h"
#include "platform/window_system.h"

namespace tail {

namespace {

constexpr std::string_view kSection = "peizhi";
// Far beyond any options file; a larger one is not copied.
constexpr std::uintmax_t kMaxIniBytes = 16 * 1024 * 1024;

} // namespace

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

NumberReading readNumber(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string_view whole = s.substr(0, s.find_first_not_of("0123456789"));
    std::string_view fraction;
    s.remove_prefix(whole.size());
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        fraction = s.substr(0, s.find_first_not_of("0123456789"));
        s.remove_prefix(fraction.size());
    }
    if (!s.empty() || (whole.empty() && fraction.empty()))
        return NumberReading::NotANumber;
    // Exact value from the digits: no rounding makes 1.0000000000000000001 equal 1.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    const bool fractionZero = fraction.find_first_not_of('0') == std::string_view::npos;
    if (whole.empty() && fractionZero)
        return NumberReading::Zero;
    if (whole == "1" && fractionZero && !negative)
        return NumberReading::One;
    return NumberReading::OtherNumber;
}

std::array<std::string, 3> LoadOptions(Window& form, std::string_view iniPath) {
    std::array<std::string, 3> read;
    for (const auto& slot : kTailSlots) {
        std::string& value = read[static_cast<std::size_t>(slot.number - 1)];
        value = ReadIni(kSection, slot.check, iniPath);
        switch (readNumber(value)) {
        case NumberReading::Zero:
        case NumberReading::NotANumber:
            form.setValue(slot.check, 0);
            break;
        case NumberReading::One:
            form.setValue(slot.check, 1);
            break;
        case NumberReading::OtherNumber:
            break;
        }
    }
    return read;
}

std::optional<std::string> SaveOptions(const Window& form, std::string_view iniPath) {
    // The keys are written into a copy of the file, which then replaces it.
    return replaceFile(iniPath, [&](const std::string& temp) -> std::optional<std::string> {
        const FileRead old = readFile(iniPath, kMaxIniBytes);
        if (old.status == FileRead::Status::Failed)
            return old.reason;
        if (auto reason = writeFile(temp, old.bytes))
            return reason;
        for (const auto& slot : kTailSlots) {
            const char* text = form.value(slot.check) == 1 ? "1" : "0";
            if (!profile::writeString(std::string(kSection), std::string(slot.check), text, temp))
                return std::string("写入出错");
        }
        return std::nullopt;
    });
}

} // namespace tail
