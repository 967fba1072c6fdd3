#pragma once
// Makes a symbolic link for a test, as each system makes them.
#include <filesystem>
#include <system_error>

namespace tail {

// The link `link` holding `content` (a relative content is relative to the link's
// folder). An error when this system, or this user, cannot make one.
std::error_code makeLink(const std::filesystem::path& link, const std::filesystem::path& content);

} // namespace tail
