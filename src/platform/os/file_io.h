#pragma once
// Whole-file reads and writes for the data folder. Paths are UTF-8; failures come
// back as a reason in words for the user, never as an exception.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tail {

std::filesystem::path pathFromUtf8(std::string_view utf8);
// The path as the desktop writes it (backslashes on Windows).
std::string shownPath(std::string_view path);

// Why a file operation failed, in words for the user.
std::string describeError(const std::error_code& error);

struct FileRead {
    enum class Status { Ok, Missing, Failed } status = Status::Missing;
    std::string bytes;
    std::string reason; // when Failed
};

// Reads the whole file. A file larger than `limit` bytes is not read.
FileRead readFile(std::string_view path, std::uintmax_t limit);

// Fills the file at a temporary path; returns the reason when it could not.
using FileFiller = std::function<std::optional<std::string>(const std::string& tempPath)>;

// A name beside the file for its replacement, never used before by any process.
std::string temporaryPathFor(std::string_view path);

// Replaces the file's content as one step: `fill` writes a temporary file in the
// same folder, which is then renamed over the file. A symbolic link stays a link:
// the file it leads to (along a chain of links, made when it is missing) is the
// one replaced, from a temporary file beside it. A read-only file is not
// replaced. On failure the old file stays as it was and the reason comes back.
std::optional<std::string> replaceFile(std::string_view path, const FileFiller& fill);
std::optional<std::string> replaceFile(std::string_view path, std::string_view bytes);

// Whether files can be made in the folder (or, while it does not exist, in the
// nearest folder above it that does, where it would be made): a probe file is
// made there and removed. The reason when it could not be made.
std::optional<std::string> probeWritable(std::string_view folder);

// Writes the bytes to a new or emptied file; the reason when it could not.
std::optional<std::string> writeFile(std::string_view path, std::string_view bytes);

} // namespace tail
