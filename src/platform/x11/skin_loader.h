#pragma once
// Loads the skin library (a shared object) by its full path.
#include "platform/skin_loader.h"

#include <memory>
#include <string>
#include <string_view>

namespace tail {

std::unique_ptr<SkinLibrary> loadSharedSkinLibrary(std::string_view pathWithoutSuffix,
                                                   std::string& why);

class SharedSkinLoader : public SkinLoader {
  public:
    std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                 std::string& why) override {
        return loadSharedSkinLibrary(pathWithoutSuffix, why);
    }
};

} // namespace tail
