#pragma once
// Windows are described as data: the window's own properties and a table of
// named controls. The backends build real windows from these tables.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tail {

// Browser: an embedded web browser that shows one page and never a dialog of the
// page's own (alerts, confirmations, prompts, script errors, certificate questions).
enum class ControlKind {
    Label,
    TextBox,
    Button,
    CheckBox,
    PictureBox,
    Image,
    Line,
    Timer,
    Menu,
    Browser
};

// Positions and sizes are in twips: 1440 to the inch, 15 to the pixel at 96 dpi.
// A control's place in its container. A line runs from (left, top) to
// (left + width, top + height) and is horizontal or vertical.
struct Twips {
    int left = 0, top = 0, width = 0, height = 0;
};

struct TwipsPoint {
    int left = 0, top = 0;
    bool operator==(const TwipsPoint&) const = default;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct FontDef {
    // Tried in order; the first one the desktop has wins.
    std::span<const std::string_view> families;
    double points = 9.0;
    bool bold = false;
};

struct ControlDef {
    ControlKind kind;
    std::string_view name;
    std::string_view caption; // also a text box's first text; "" for none
    Twips rect;
    int tabIndex = -1;              // -1: takes no focus
    std::string_view parent;        // a panel (picture box) or a menu; "" for the window
    bool multiLine = false;         // text box: several lines, vertical scroll bar
    bool autoSize = false;          // label: sizes itself to its caption, else wraps in its width
    const FontDef* font = nullptr;  // nullptr: the window's default font
    const Rgb* foreColor = nullptr; // text or line colour; nullptr: the default colour
    std::string_view picture;       // asset name, for picture boxes and images
    int interval = 0;               // timer: milliseconds; 0 = stopped
};

enum class Border { FixedSingle, None };

struct WindowDef {
    std::string_view name;
    std::string_view caption;
    Border border = Border::FixedSingle;
    int clientWidth = 0, clientHeight = 0; // twips
    bool centred = true;
    // Where not centred: the client area's top-left corner on the screen, in twips.
    int left = 0, top = 0;
    bool taskbarButton = true;
    std::span<const ControlDef> controls;

    const ControlDef* find(std::string_view control) const {
        for (const auto& c : controls)
            if (c.name == control)
                return &c;
        return nullptr;
    }
};

// What a control of each kind has; every window system decides by this table alone.
// A property left out of a row is one the kind lacks.
struct KindTraits {
    bool text = false;     // a text box's text, or a caption
    bool value = false;    // a check box's 0, 1 or 2
    bool readOnly = false; // a text box's read-only flag
    bool focus = false;    // can have the keyboard focus
    bool click = false;    // its clicks reach the window's handler
    bool mouse = false;    // its mouse presses and moves reach the window's handler
    bool page = false;     // a browser's page
};

// One row per kind, in ControlKind's order.
inline constexpr KindTraits kKindTraits[] = {
    {.text = true, .click = true, .mouse = true},                // Label
    {.text = true, .readOnly = true, .focus = true},             // TextBox
    {.text = true, .focus = true, .click = true},                // Button
    {.text = true, .value = true, .focus = true, .click = true}, // CheckBox
    {.click = true, .mouse = true},                              // PictureBox
    {.click = true, .mouse = true},                              // Image
    {},                                                          // Line
    {},                                                          // Timer
    {.text = true, .click = true},                               // Menu
    {.focus = true, .page = true},                               // Browser
};
static_assert(sizeof kKindTraits / sizeof kKindTraits[0] ==
              static_cast<std::size_t>(ControlKind::Browser) + 1);

constexpr const KindTraits& traitsOf(ControlKind kind) {
    return kKindTraits[static_cast<int>(kind)];
}
constexpr bool hasText(ControlKind kind) {
    return traitsOf(kind).text;
}
constexpr bool takesFocus(ControlKind kind) {
    return traitsOf(kind).focus;
}
constexpr bool isClickable(ControlKind kind) {
    return traitsOf(kind).click;
}
constexpr bool hasMouseEvents(ControlKind kind) {
    return traitsOf(kind).mouse;
}

// What is wrong with a definition, one line per fault; empty when it is sound.
// Names are unique, a control's parent is a picture box defined before it (a menu
// entry's a menu), tab indexes are unique, lines are straight.
std::vector<std::string> checkWindowDef(const WindowDef& def);

// Pixels for a length in twips at the given dots per inch, rounded to nearest.
constexpr int twipsToPixels(int twips, int dpi) {
    const long long scaled = static_cast<long long>(twips) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + 720) / 1440 : -((-scaled + 720) / 1440));
}

} // namespace tail
