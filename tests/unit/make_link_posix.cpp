/*
 * Creates the link through std::filesystem, which reports failure in the returned code rather than
 * by throwing.
 */
#include "make_link.h"

namespace tail {

std::error_code makeLink(const std::filesystem::path& link, const std::filesystem::path& content) {
    std::error_code error;
    std::filesystem::create_symlink(content, link, error);
    return error;
}

} // namespace tail
