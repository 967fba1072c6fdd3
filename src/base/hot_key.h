#pragma once
// The slots' hotkeys, numbered as Windows' virtual-key codes: the same numbers on
// every desktop, so that logs and tests name them alike.
#include <string_view>

namespace tail {

enum class HotKey : int { F8 = 0x77, F9 = 0x78, F10 = 0x79 };

constexpr std::string_view hotKeyName(HotKey key) {
    switch (key) {
    case HotKey::F8:
        return "F8";
    case HotKey::F9:
        return "F9";
    case HotKey::F10:
        return "F10";
    }
    return "?";
}

} // namespace tail
