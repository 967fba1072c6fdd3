#pragma once
// Every window's definition: the one list that the checks and the tests walk, and the
// browser helper's look-up of the window the program names to it.
#include "windows/window_def.h"

#include <span>
#include <string_view>

namespace tail {

// The main window first, then the help, splash and signature page windows.
std::span<const WindowDef* const> allWindowDefs();

// The definition of that name, or nullptr.
const WindowDef* findWindowDef(std::string_view name);

} // namespace tail
