#pragma once
// Pushes a written file's content to the disk before it is renamed over the old
// one, so that a crash or power loss leaves either the old file or the new one.
#include <filesystem>

namespace tail {

// False when the file could not be opened or flushed.
bool flushToDisk(const std::filesystem::path& file);

} // namespace tail
