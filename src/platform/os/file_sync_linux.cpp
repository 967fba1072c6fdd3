/*
 * Opens the file read-only, has fsync write it out, and closes it whatever the result.
 */
#include "platform/os/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace tail {

bool flushToDisk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace tail
