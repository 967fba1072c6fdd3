#include "make_link.h"

#include <windows.h>

namespace tail {

std::error_code makeLink(const std::filesystem::path& link, const std::filesystem::path& content) {
    // Without the privilege, Windows 10 and later make links in developer mode.
    constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const std::wstring target = std::filesystem::path(content).make_preferred().wstring();
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), kUnprivileged))
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    // Wine says yes and makes nothing.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::make_error_code(std::errc::function_not_supported);
    return {};
}

} // namespace tail
