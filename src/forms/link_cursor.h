#pragma once
// The hand cursor over a control that acts like a link: shown while the pointer
// moves over it with no button held, and when the left button alone goes down.
#include "platform/window_system.h"

namespace tail {

inline void handCursorOnPress(Window& window, int buttons) {
    if (buttons == kLeftButton)
        window.showHandCursor();
}

inline void handCursorOnMove(Window& window, int buttons) {
    if (buttons == 0)
        window.showHandCursor();
}

} // namespace tail
