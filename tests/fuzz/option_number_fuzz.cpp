// The options' number rule on any text, against a regular expression of the
// numbers it takes and the C library's reading of their value.
#include "fuzz_check.h"
#include "store/options.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

using tail::NumberReading;
using tail::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::regex number(R"([ \t]*([+-]?)0*(\d*)(?:\.(\d*))?[ \t]*)");
    const std::string text(tail::fuzz::bytes(data, size));
    const NumberReading reading = tail::readNumber(text);
    // The C++ library's regular expressions recurse once per character.
    if (text.size() > 512)
        return 0;

    std::smatch parts;
    const bool matches = std::regex_match(text, parts, number) &&
                         (parts[2].length() > 0 || parts[3].length() > 0 ||
                          text.find_first_of("0123456789") != std::string::npos);
    check(matches == (reading != NumberReading::NotANumber), "a number is what reads as one");
    if (!matches)
        return 0;
    const bool wholeZero = parts[2].str().find_first_not_of('0') == std::string::npos;
    const bool fractionZero = parts[3].str().find_first_not_of('0') == std::string::npos;
    const bool zero = wholeZero && fractionZero;
    const bool one = parts[1] != "-" && parts[2] == "1" && fractionZero;
    check((reading == NumberReading::Zero) == zero, "zero is any form of 0");
    check((reading == NumberReading::One) == one, "one is any form of 1, no sign or +");

    // The C library agrees where its reading is exact.
    if (zero || one) {
        const double value = std::strtod(text.c_str(), nullptr);
        check(value == (zero ? 0.0 : 1.0), "strtod reads the same value");
    }
    return 0;
}
