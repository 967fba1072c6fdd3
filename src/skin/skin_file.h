#pragma once
// The skin file (SkinH.she): a small text format of colours and a default font,
// read by the skin library on each desktop. Reading is lenient and bounded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tail::skin {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// What a skin sets; whatever it leaves unset keeps the desktop's own look.
struct Skin {
    std::optional<Colour> windowBackground;  // window.background
    std::optional<Colour> windowText;        // window.text
    std::optional<Colour> buttonFace;        // button.face
    std::optional<Colour> buttonText;        // button.text
    std::optional<Colour> textBoxBackground; // textbox.background
    std::optional<Colour> textBoxText;       // textbox.text
    std::optional<Colour> labelText;         // label.text
    std::vector<std::string> fontFamilies;   // font.families, the first one found wins
    std::optional<double> fontPoints;        // font.size

    bool empty() const;
    friend bool operator==(const Skin&, const Skin&) = default;
};

// Only this much of a file is read: a skin is a few hundred bytes.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxLineBytes = 1024;
inline constexpr std::size_t kMaxFontFamilies = 8;
inline constexpr std::size_t kMaxFamilyBytes = 128;

// The skin called `name` in the file's bytes: "" is the first skin, the lines
// before any "[name]" line (or, when there are none, the first section). Bytes past
// kMaxFileBytes, unknown keys and lines that do not read are skipped. Pure: no I/O.
Skin parse(std::string_view bytes, std::string_view name = "");

// The file's first kMaxFileBytes bytes; nullopt when it cannot be opened or read.
// `path` is as the C library's fopen takes it (the ANSI code page on Windows).
std::optional<std::string> readSkinFile(const char* path);

// parse() of the file, or an empty skin (no change) when it cannot be read.
Skin loadSkin(const char* path, std::string_view name = "");

} // namespace tail::skin
