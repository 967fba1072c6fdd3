#pragma once
// Symbolic links as each system keeps them: a save writes the file a link leads
// to and leaves the link in place, as a text kept in a synced folder through a
// link must go on being updated there.
#include <filesystem>
#include <optional>
#include <system_error>

namespace tail {

// What the symbolic link `path` holds, as it holds it (a relative target is
// relative to the link's folder); nothing when `path` is no symbolic link or does
// not exist. `error` is set when the path cannot be looked at.
std::optional<std::filesystem::path> linkContent(const std::filesystem::path& path,
                                                 std::error_code& error);

// The name the system gives the file `path` once every link on the way is
// followed; `path` itself when it has no other (or does not exist). Windows: the
// handle's final path, through which Wine shows where a Unix link leads (it shows
// the link itself as a plain file).
std::filesystem::path finalPath(const std::filesystem::path& path);

} // namespace tail
