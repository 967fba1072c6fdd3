#pragma once
// The definitions of the splash, help and signature page windows.
#include "platform/window_def.h"

namespace tail {

// The splash: a borderless picture without a taskbar button, and its 3 s timer.
extern const WindowDef kForm3;
// "介绍与帮助": the product panel, the contact panel with two links, "关闭".
extern const WindowDef kForm2;
// "个性签名大全": a browser clipped by a panel at a fixed place, "关闭".
extern const WindowDef kForm4;

// The texts of the product that the help window shows.
inline constexpr std::string_view kAuthorName = "Brisvan";
inline constexpr std::string_view kGroupNumber = "81237645";

} // namespace tail
