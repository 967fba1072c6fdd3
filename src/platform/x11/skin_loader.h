#pragma once
// Loads the skin library (a shared object) by its full path.
#include "platform/desktop.h"

#include <memory>
#include <string>
#include <string_view>

namespace tail {

std::unique_ptr<SkinLibrary> loadSharedSkinLibrary(std::string_view pathWithoutSuffix,
                                                   std::string& why);

} // namespace tail
