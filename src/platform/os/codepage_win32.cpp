#include "platform/os/codepage.h"

#include <memory>
#include <windows.h>

namespace tail::codepage {

namespace {

// The UTF-16 buffer is sized for the largest result and left uninitialised: under
// Wine, touching fresh memory costs more than the conversion itself.
struct Wide {
    std::unique_ptr<wchar_t[]> data;
    int size = 0;
};

std::optional<Wide> widen(UINT page, std::string_view in) {
    Wide out;
    if (in.empty())
        return out;
    // A byte gives at most one UTF-16 unit.
    const int size = static_cast<int>(in.size());
    out.data.reset(new wchar_t[in.size()]);
    out.size =
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), size, out.data.get(), size);
    if (out.size <= 0)
        return std::nullopt;
    return out;
}

// Best-fit stand-ins ("?" or a look-alike letter) would lose characters silently,
// so they are switched off and any use of the default character counts as failure.
std::optional<std::string> narrow(UINT page, const Wide& in) {
    if (in.size == 0)
        return std::string();
    const bool utf8 = page == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int n =
        WideCharToMultiByte(page, flags, in.data.get(), in.size, nullptr, 0, nullptr, used);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(page, flags, in.data.get(), in.size, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

unsigned number() {
    return GetACP();
}

std::optional<std::string> fromUtf8(std::string_view utf8, unsigned page) {
    auto wide = widen(CP_UTF8, utf8);
    if (!wide)
        return std::nullopt;
    return narrow(page, *wide);
}

std::optional<std::string> toUtf8(std::string_view bytes, unsigned page) {
    auto wide = widen(page, bytes);
    if (!wide)
        return std::nullopt;
    return narrow(CP_UTF8, *wide);
}

} // namespace tail::codepage
