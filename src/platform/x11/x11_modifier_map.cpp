#include "platform/x11/x11_modifier_map.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>

namespace tail {

namespace {

constexpr std::array<KeySym, 8> kLockKeys{XK_Caps_Lock,       XK_Shift_Lock,     XK_Num_Lock,
                                          XK_Scroll_Lock,     XK_Kana_Lock,      XK_ISO_Lock,
                                          XK_ISO_Level3_Lock, XK_ISO_Level5_Lock};

bool isLockKey(Display* display, KeyCode code) {
    for (int level = 0; level < 4; ++level) {
        const KeySym sym = XkbKeycodeToKeysym(display, code, 0, level);
        if (std::find(kLockKeys.begin(), kLockKeys.end(), sym) != kLockKeys.end())
            return true;
    }
    return false;
}

} // namespace

X11ModifierMap X11ModifierMap::read(Display* display) {
    X11ModifierMap result;
    unsigned locks = LockMask; // CapsLock's bit, whatever key it is on
    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < map->max_keypermod; ++i) {
                const KeyCode code = map->modifiermap[mod * map->max_keypermod + i];
                if (code == 0)
                    continue;
                if (isLockKey(display, code))
                    locks |= 1u << mod;
                else if (mod != LockMapIndex)
                    result.chordKeys.set(code);
            }
        XFreeModifiermap(map);
    }
    // A bit that holds a lock key is a lock, even if a chord key shares it.
    for (unsigned bit = 1; bit <= Mod5Mask; bit <<= 1)
        if (locks & bit)
            for (std::size_t i = 0, n = result.lockCombinations.size(); i < n; ++i)
                result.lockCombinations.push_back(result.lockCombinations[i] | bit);
    return result;
}

} // namespace tail
