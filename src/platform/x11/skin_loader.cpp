#include "platform/x11/skin_loader.h"

#include <dlfcn.h>

namespace tail {

namespace {

using AttachFn = int (*)();
using AttachExFn = int (*)(const char*, const char*);

class SharedSkinLibrary : public SkinLibrary {
  public:
    SharedSkinLibrary(AttachFn attach, AttachExFn attachEx)
        : attach_(attach), attachEx_(attachEx) {}
    // The library stays loaded: the windows it skinned keep using it.
    void attach() override { attach_(); }
    void attachEx(std::string_view skinFile, std::string_view name) override {
        attachEx_(std::string(skinFile).c_str(), std::string(name).c_str());
    }

  private:
    AttachFn attach_;
    AttachExFn attachEx_;
};

} // namespace

std::unique_ptr<SkinLibrary> loadSharedSkinLibrary(std::string_view pathWithoutSuffix,
                                                   std::string& why) {
    const std::string file = std::string(pathWithoutSuffix) + ".so";
    // A path with a slash is opened as it stands; a bare name would be searched for.
    if (file.empty() || file.front() != '/') {
        why = file + ": not a full path";
        return nullptr;
    }
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        why = error ? error : file + ": cannot be loaded";
        return nullptr;
    }
    auto attach = reinterpret_cast<AttachFn>(dlsym(handle, "SkinH_Attach"));
    auto attachEx = reinterpret_cast<AttachExFn>(dlsym(handle, "SkinH_AttachEx"));
    if (!attach || !attachEx) {
        why = file + ": lacks " + (attach ? "SkinH_AttachEx" : "SkinH_Attach");
        dlclose(handle);
        return nullptr;
    }
    return std::make_unique<SharedSkinLibrary>(attach, attachEx);
}

} // namespace tail
