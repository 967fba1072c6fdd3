#pragma once
// What the keyboard map says of the modifiers: which keys are modifiers a user holds
// for a chord, and which modifier bits are lock keys' (CapsLock, NumLock, ScrollLock).
// Xlib's header: for the X11 files that include no Qt header.
#include <X11/Xlib.h>
#include <bitset>
#include <vector>

namespace tail {

struct X11ModifierMap {
    // Keycodes of Shift, Ctrl, Alt, AltGr, the logo keys: whatever the map binds to a
    // modifier bit, but for the lock keys.
    std::bitset<256> chordKeys;
    // Every combination of the lock modifier bits, none first: a grab of a plain key
    // is made once for each, as the server matches a grab's modifiers exactly.
    std::vector<unsigned> lockCombinations{0};

    static X11ModifierMap read(Display* display);
};

} // namespace tail
