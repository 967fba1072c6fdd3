#include "platform/win32/skin_loader.h"

#include "platform/os/codepage.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace tail {

namespace {

using AttachFn = int(WINAPI*)();
using AttachExFn = int(WINAPI*)(const char*, const char*);

class SkinDll : public SkinLibrary {
  public:
    SkinDll(AttachFn attach, AttachExFn attachEx) : attach_(attach), attachEx_(attachEx) {}
    // The DLL stays loaded: its hooks serve every window the program opens.
    void attach() override { attach_(); }
    void attachEx(std::string_view skinFile, std::string_view name) override {
        // The library takes 8-bit strings in the system's code page. A path that
        // has no form in it cannot be handed over: the windows stay unskinned.
        const auto file = codepage::fromUtf8(skinFile);
        const auto skin = codepage::fromUtf8(name);
        if (file && skin)
            attachEx_(file->c_str(), skin->c_str());
    }

  private:
    AttachFn attach_;
    AttachExFn attachEx_;
};

std::string lastErrorText() {
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = "error " + std::to_string(error);
    if (text) {
        std::wstring w(text);
        LocalFree(text);
        while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' '))
            w.pop_back();
        result += " (" + win32::narrow(w) + ")";
    }
    return result;
}

} // namespace

std::unique_ptr<SkinLibrary> loadSkinDll(std::string_view pathWithoutSuffix, std::string& why) {
    const std::string file = std::string(pathWithoutSuffix) + ".dll";
    const std::wstring wide = win32::widen(file);
    // The DLL's own folder and System32 only: neither the current folder nor PATH
    // can slip another DLL in, for the library or for what it imports.
    HMODULE module = LoadLibraryExW(
        wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        why = file + ": cannot be loaded, " + lastErrorText();
        return nullptr;
    }
    auto attach =
        reinterpret_cast<AttachFn>(reinterpret_cast<void*>(GetProcAddress(module, "SkinH_Attach")));
    auto attachEx = reinterpret_cast<AttachExFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "SkinH_AttachEx")));
    if (!attach || !attachEx) {
        why = file + ": lacks " + (attach ? "SkinH_AttachEx" : "SkinH_Attach");
        FreeLibrary(module);
        return nullptr;
    }
    return std::make_unique<SkinDll>(attach, attachEx);
}

} // namespace tail
