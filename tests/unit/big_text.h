#pragma once
// Texts near the size a tail file may have, made of short lines as users' texts are.
#include <string>
#include <string_view>

namespace tail {

// `line` again and again, then 'x' up to exactly `bytes` bytes.
inline std::string repeatedLines(std::string_view line, std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes)
        text += line;
    return text + std::string(bytes - text.size(), 'x');
}

} // namespace tail
