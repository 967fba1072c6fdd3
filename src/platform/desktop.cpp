#include "platform/desktop.h"

namespace tail {

void Shell::notice(std::string_view text, std::string_view caption) {
    if (noticed_.insert(std::string(text)).second)
        showNotice(text, caption);
}

std::string_view chordName(Chord chord) {
    return chord == Chord::CtrlV ? "^v" : "^{ENTER}";
}

} // namespace tail
