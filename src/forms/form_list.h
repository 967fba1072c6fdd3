#pragma once
// Every window's definition: the one list that the checks and the tests walk, and the
// browser helper's look-up of the window the program names to it.
//
// The forms keep the names their handlers and files are known by:
//   Form1  the main window: the three slots, their options, the tray icon
//   Form2  the help window ("介绍与帮助")
//   Form3  the splash window, shown for three seconds at the start
//   Form4  the signature page: a browser showing the page of signature texts
// Each has formN_def.cpp (its table of controls) and formN.cpp (its handlers).
#include "platform/window_def.h"

#include <span>
#include <string_view>

namespace tail {

// The main window first, then the help, splash and signature page windows.
std::span<const WindowDef* const> allWindowDefs();

// The definition of that name, or nullptr.
const WindowDef* findWindowDef(std::string_view name);

} // namespace tail
