#pragma once
// The skin library of the program's own, loaded into the process.
#include <memory>
#include <string>
#include <string_view>

namespace tail {

// Once loaded it draws every window of the program, those opened later included,
// after a skin file.
class SkinLibrary {
  public:
    virtual ~SkinLibrary() = default;
    // Hooks the library into the program's windows.
    virtual void attach() = 0;
    // Applies the skin file (a full path); `name` picks a skin in it, "" the first.
    virtual void attachEx(std::string_view skinFile, std::string_view name) = 0;
};

class SkinLoader {
  public:
    virtual ~SkinLoader() = default;
    // Loads the skin library from exactly this full path, the desktop's suffix
    // (".dll", ".so") added, never through a search path. nullptr when it cannot be
    // loaded or lacks a function, with the reason in `why`. It stays loaded.
    virtual std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                         std::string& why) = 0;
};

} // namespace tail
