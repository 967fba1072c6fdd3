#pragma once
#include "windows/window_def.h"

namespace tail {

// The main window: three tail slots, a banner, four buttons along the bottom,
// the lock buttons and Command11 beyond the right edge, and the poller's timer.
extern const WindowDef kForm1;

inline constexpr std::string_view kAppTitle = "星鹿仔贴吧小尾巴";

} // namespace tail
