#pragma once
// Loads the skin library (a DLL) by its full path, never through a search path.
#include "platform/desktop.h"

#include <memory>
#include <string>
#include <string_view>

namespace tail {

std::unique_ptr<SkinLibrary> loadSkinDll(std::string_view pathWithoutSuffix, std::string& why);

} // namespace tail
