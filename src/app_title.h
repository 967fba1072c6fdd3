#pragma once
// The application's title: the caption of its message boxes, its splash and its tray
// menu, and the start of its other windows' captions.
#include <array>
#include <cstddef>
#include <string_view>

namespace tail {

inline constexpr char kAppTitleText[] = "星鹿仔贴吧小尾巴";
inline constexpr std::string_view kAppTitle = kAppTitleText;

// A text joined from literals at compile time: the captions that hold the title.
template <std::size_t Size> struct JoinedText {
    std::array<char, Size> chars{}; // ends in '\0'
    constexpr std::string_view view() const { return {chars.data(), Size - 1}; }
};

template <std::size_t... Sizes>
constexpr JoinedText<(Sizes + ...) - sizeof...(Sizes) + 1>
joinText(const char (&... parts)[Sizes]) {
    JoinedText<(Sizes + ...) - sizeof...(Sizes) + 1> joined;
    std::size_t at = 0;
    const auto append = [&](const char* part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i)
            joined.chars[at++] = part[i];
    };
    (append(parts, Sizes), ...);
    return joined;
}

} // namespace tail
