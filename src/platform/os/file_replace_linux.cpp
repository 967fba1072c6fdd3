#include "platform/os/file_io.h"
#include "platform/os/file_replace.h"

namespace tail {

std::optional<std::string> renameOver(const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
    // A rename never waits for other programs here: a file open elsewhere is
    // replaced all the same.
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        return describeError(error);
    return std::nullopt;
}

} // namespace tail
