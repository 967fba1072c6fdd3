#pragma once
// The last step of a save: the finished temporary file renamed over the file it
// replaces, as the system allows it, with the reason in the user's words when not.
#include <filesystem>
#include <optional>
#include <string>

namespace tail {

// Renames `from` over `to` in one step. Windows: a file another program holds
// for a moment (a virus scanner, OneDrive, the search indexer) is waited for,
// about a second at most, and the reason is the system's own text. On failure
// both files stay as they were.
std::optional<std::string> renameOver(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

} // namespace tail
