#pragma once
// The application's title: the caption of its message boxes and its tray menu.
#include <string_view>

namespace tail {

inline constexpr std::string_view kAppTitle = "星鹿仔贴吧小尾巴";

} // namespace tail
