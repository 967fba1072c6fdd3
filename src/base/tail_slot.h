#pragma once
// The three tail slots. A slot's text and option live in Form1's controls, which
// are their only store: whoever reads a field reads the control at that moment.
#include "base/hot_key.h"

#include <array>
#include <string_view>

namespace tail {

struct TailSlot {
    int number;
    HotKey hotkey;
    std::string_view label;
    std::string_view text;
    std::string_view check;
    std::string_view lockButton;
    std::string_view pasteButton;
    // The hotkey is taken from the focused application while the slot holds text,
    // rather than only watched. F10 is the menu key of browsers and of most other
    // programs: left to them it opens a menu, which the paste then goes into.
    bool takesKey;
};

inline constexpr std::array<TailSlot, 3> kTailSlots{{
    {1, HotKey::F8, "Label1", "Text1", "Check1", "Command5", "Command8", false},
    {2, HotKey::F9, "Label2", "Text2", "Check2", "Command6", "Command9", false},
    {3, HotKey::F10, "Label3", "Text3", "Check3", "Command7", "Command10", true},
}};

} // namespace tail
