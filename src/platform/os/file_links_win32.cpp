#include "platform/os/file_links.h"

#include <cstring>
#include <vector>
#include <windows.h>
#include <winioctl.h>

namespace fs = std::filesystem;

namespace tail {

namespace {

// A symbolic link's reparse data, as the system hands it out (REPARSE_DATA_BUFFER,
// which only the driver kit's headers declare).
struct SymlinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
    ULONG flags;
    // The names follow, at the offsets above (in bytes, from here).
};

std::error_code errorOf(DWORD code) {
    switch (code) {
    case ERROR_ACCESS_DENIED:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_CANT_RESOLVE_FILENAME:
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    default:
        return std::error_code(static_cast<int>(code), std::system_category());
    }
}

// A kernel path ("\??\C:\x", "\??\UNC\server\x") or a long one ("\\?\C:\x") as
// the plain Win32 path it stands for; any other name stays as it is.
std::wstring win32Path(std::wstring name) {
    if (name.starts_with(L"\\??\\") || name.starts_with(L"\\\\?\\")) {
        const std::wstring rest = name.substr(4);
        if (rest.size() >= 3 && rest[1] == L':' && rest[2] == L'\\')
            return rest;
        if (rest.starts_with(L"UNC\\"))
            return L"\\\\" + rest.substr(4);
        name[1] = L'\\'; // "\??\" names the same as "\\?\"
    }
    return name;
}

} // namespace

std::optional<fs::path> linkContent(const fs::path& path, std::error_code& error) {
    error.clear();
    // The attributes of the name itself: a link is not followed here.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            error = errorOf(code);
        return std::nullopt;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    HANDLE file = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = errorOf(GetLastError());
        return std::nullopt;
    }
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    const bool read = DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), &size, nullptr);
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (!read) {
        error = errorOf(code);
        return std::nullopt;
    }
    SymlinkData link{};
    if (size < sizeof link)
        return std::nullopt;
    std::memcpy(&link, buffer.data(), sizeof link);
    // Other reparse points (cloud placeholders, deduplicated files) are the file.
    if (link.tag != IO_REPARSE_TAG_SYMLINK)
        return std::nullopt;
    const std::size_t start = sizeof link + link.substituteOffset;
    if (start + link.substituteLength > size) {
        error = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    std::wstring target(link.substituteLength / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer.data() + start, target.size() * sizeof(wchar_t));
    if (link.flags & SYMLINK_FLAG_RELATIVE)
        return fs::path(target);
    return fs::path(win32Path(std::move(target)));
}

fs::path finalPath(const fs::path& path) {
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= name.size()) { // too small: the length needed, with its NUL
        name.resize(length);
        length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    // Some file systems cannot say (volumes without a drive letter in the mount
    // manager): the path as given then leads to the same file.
    if (length == 0 || length >= name.size())
        return path;
    name.resize(length);
    return fs::path(win32Path(std::move(name)));
}

} // namespace tail
