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

void Desktop::notice(std::string_view text, std::string_view caption) {
    if (noticed_.insert(std::string(text)).second)
        showNotice(text, caption);
}

std::string_view chordName(Chord chord) {
    return chord == Chord::CtrlV ? "^v" : "^{ENTER}";
}

} // namespace tail
