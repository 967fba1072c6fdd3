#pragma once
// The options file brisvan.ini: section peizhi, keys Check1 to Check3, "1" or "0".
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tail {

class Window;

// Reads one value from an INI file, as Windows' GetPrivateProfileString does: the key's
// value as UTF-8 text, or the empty text when the file, the section or the key is
// missing. Read through a buffer of 255 bytes, so a value comes back cut to its
// first 254 bytes in the ANSI code page.
std::string ReadIni(std::string_view section, std::string_view key, std::string_view file);

// How an option's text reads as a number: blanks before and after aside, an
// optional sign, digits and an optional decimal fraction, compared by exact value.
enum class NumberReading { Zero, One, OtherNumber, NotANumber };
NumberReading readNumber(std::string_view text);

// Sets Check1 to Check3 from the options file: ticked for 1, unticked for 0 and for
// what is no number, unchanged for other numbers. Returns the three texts read.
std::array<std::string, 3> LoadOptions(Window& form, std::string_view iniPath);

// Writes Check1 to Check3 as "1" (ticked) or "0" into the options file, keeping its
// other lines; the file is replaced as one step. The reason when it could not be.
std::optional<std::string> SaveOptions(const Window& form, std::string_view iniPath);

} // namespace tail
