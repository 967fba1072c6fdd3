#pragma once
// Every window's definition, found by the window's name: the browser helper
// builds the window the program names to it.
#include "windows/window_def.h"

#include <string_view>

namespace tail {

// The definition of that name, or nullptr.
const WindowDef* findWindowDef(std::string_view name);

} // namespace tail
