#include "platform/desktop.h"

namespace tail {

std::string_view hotKeyName(HotKey key) {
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

std::string_view chordName(Chord chord) {
    return chord == Chord::CtrlV ? "^v" : "^{ENTER}";
}

} // namespace tail
