#include "platform/os/file_sync.h"

#include <windows.h>

namespace tail {

bool flushToDisk(const std::filesystem::path& file) {
    // FlushFileBuffers needs a handle with write access.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

} // namespace tail
