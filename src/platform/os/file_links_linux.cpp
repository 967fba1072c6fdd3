#include "platform/os/file_links.h"

namespace fs = std::filesystem;

namespace tail {

std::optional<fs::path> linkContent(const fs::path& path, std::error_code& error) {
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
        error.clear();
        return std::nullopt;
    }
    if (error || !fs::is_symlink(status))
        return std::nullopt;
    fs::path target = fs::read_symlink(path, error);
    if (error)
        return std::nullopt;
    return target;
}

// The system follows every link when the path is used; linkContent saw them all.
fs::path finalPath(const fs::path& path) {
    return path;
}

} // namespace tail
