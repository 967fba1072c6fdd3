#pragma once
// Loads the skin library (a DLL) by its full path, never through a search path.
#include "platform/skin_loader.h"

#include <memory>
#include <string>
#include <string_view>

namespace tail {

std::unique_ptr<SkinLibrary> loadSkinDll(std::string_view pathWithoutSuffix, std::string& why);

class DllSkinLoader : public SkinLoader {
  public:
    std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                 std::string& why) override {
        return loadSkinDll(pathWithoutSuffix, why);
    }
};

} // namespace tail
