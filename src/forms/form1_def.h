#pragma once
// The main window's definition.
#include "platform/window_def.h"

namespace tail {

// Three tail slots, a banner, four buttons along the bottom, the lock buttons and
// Command11 beyond the right edge, the poller's timer and the tray menu.
extern const WindowDef kForm1;
// The timer whose ticks poll the keys.
inline constexpr std::string_view kPollerTimer = "Timer2";

} // namespace tail
