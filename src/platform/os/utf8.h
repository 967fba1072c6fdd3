#pragma once
// UTF-8 as Windows checks it (MB_ERR_INVALID_CHARS): no overlong forms, no UTF-16
// surrogates, nothing past U+10FFFF.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tail::utf8 {

// The code point that starts at `at`, with `at` moved past it; nullopt, and `at`
// unchanged, when the bytes there are no UTF-8.
std::optional<char32_t> next(std::string_view s, std::size_t& at);

bool valid(std::string_view s);

// How many characters the text holds: its bytes but continuation bytes. Counts a
// text that comes in pieces piece by piece, wherever a piece ends.
std::size_t characters(std::string_view s);

void append(std::string& out, char32_t c);

} // namespace tail::utf8
