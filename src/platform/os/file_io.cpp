#include "platform/os/file_io.h"

#include "platform/os/file_links.h"
#include "platform/os/file_replace.h"
#include "platform/os/file_sync.h"
#include "platform/os/process.h"

#include <cerrno>
#include <charconv>
#include <fstream>

namespace fs = std::filesystem;

namespace tail {

namespace {

// As many links as Linux follows in one path; more are taken for a circle.
constexpr int kMaxLinks = 40;

std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

bool isReadOnly(const fs::file_status& status) {
    constexpr auto write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & write) == fs::perms::none;
}

std::string utf8Of(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

// The file a save of `path` writes: where the chain of symbolic links that starts
// there ends (a link to nothing leads to the file it names, which the save then
// makes), or `path` itself when it is no link.
std::optional<fs::path> savedFile(const fs::path& path, std::error_code& error) {
    fs::path file = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::optional<fs::path> content = linkContent(file, error);
        if (error)
            return std::nullopt;
        if (!content)
            return finalPath(file);
        // A relative target is taken from the link's folder; an absolute one alone.
        file = file.parent_path() / *content;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
}

// Removes the temporary files of `target` that writers left when they were killed
// mid-save: named as temporaryPathFor names them, by a process that no longer runs.
// A running writer's file, and any other name, is left alone.
void removeAbandonedTemporaries(const fs::path& target) {
    const std::u8string name = target.filename().u8string();
    const std::string prefix = std::string(name.begin(), name.end()) + ".";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
        const std::u8string u8 = entry.path().filename().u8string();
        const std::string file(u8.begin(), u8.end());
        if (!file.starts_with(prefix) || !file.ends_with(".tmp"))
            continue;
        const std::string id = file.substr(prefix.size(), file.size() - prefix.size() - 4);
        const std::size_t dash = id.find('-');
        if (dash == 0 || dash == std::string::npos ||
            id.find_first_not_of("0123456789-") != std::string::npos ||
            id.find('-', dash + 1) != std::string::npos || dash + 1 == id.size())
            continue;
        unsigned long writer = 0;
        const auto [end, fault] = std::from_chars(id.data(), id.data() + dash, writer);
        if (fault != std::errc() || writer == processId() || processRunning(writer))
            continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

} // namespace

std::string temporaryPathFor(std::string_view path) {
    // Unique to this process and this attempt: two copies of the program saving
    // the same file at once never write into one temporary file.
    static unsigned attempts = 0;
    return std::string(path) + "." + std::to_string(processId()) + "-" +
           std::to_string(++attempts) + ".tmp";
}

fs::path pathFromUtf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string shownPath(std::string_view path) {
    const std::u8string s = pathFromUtf8(path).make_preferred().u8string();
    return std::string(s.begin(), s.end());
}

std::string describeError(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return "没有权限";
    if (error == std::errc::read_only_file_system)
        return "磁盘是只读的";
    if (error == std::errc::no_space_on_device)
        return "磁盘已满";
    if (error == std::errc::is_a_directory)
        return "这是一个文件夹，不是文件";
    if (error == std::errc::no_such_file_or_directory)
        return "找不到文件或文件夹";
    if (error == std::errc::not_a_directory)
        return "路径中有一部分不是文件夹";
    if (error == std::errc::file_too_large || error == std::errc::not_enough_memory)
        return "文件太大";
    if (error == std::errc::too_many_symbolic_link_levels)
        return "链接绕成了圈（或一层套一层太多），找不到它最终指向的文件";
    return error.message();
}

FileRead readFile(std::string_view path, std::uintmax_t limit) {
    FileRead result;
    const fs::path p = pathFromUtf8(path);
    std::error_code error;
    const fs::file_status status = fs::status(p, error);
    if (status.type() == fs::file_type::not_found) {
        result.status = FileRead::Status::Missing;
        return result;
    }
    result.status = FileRead::Status::Failed;
    if (error) {
        result.reason = describeError(error);
        return result;
    }
    if (fs::is_directory(status)) {
        result.reason = describeError(std::make_error_code(std::errc::is_a_directory));
        return result;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        result.reason = describeError(lastError());
        return result;
    }
    // Read in blocks up to the limit: special files may report no size, and a file
    // may grow while it is read.
    const std::uintmax_t size = fs::file_size(p, error);
    if (!error && size > limit) {
        result.reason = "文件太大（" + std::to_string(size) + " 字节，最多 " +
                        std::to_string(limit / (1024 * 1024)) + " MB）";
        return result;
    }
    try {
        if (!error)
            result.bytes.reserve(static_cast<std::size_t>(size));
        char block[65536];
        while (in.read(block, sizeof block) || in.gcount() > 0) {
            result.bytes.append(block, static_cast<std::size_t>(in.gcount()));
            if (result.bytes.size() > limit) {
                result.reason = "文件太大（最多 " + std::to_string(limit / (1024 * 1024)) + " MB）";
                result.bytes.clear();
                return result;
            }
        }
    } catch (const std::bad_alloc&) {
        result.reason = describeError(std::make_error_code(std::errc::not_enough_memory));
        result.bytes.clear();
        return result;
    }
    if (in.bad()) {
        result.reason = "读取出错";
        result.bytes.clear();
        return result;
    }
    result.status = FileRead::Status::Ok;
    return result;
}

std::optional<std::string> writeFile(std::string_view path, std::string_view bytes) {
    std::ofstream out(pathFromUtf8(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return describeError(lastError());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return "写入出错（" + describeError(lastError()) + "）";
    return std::nullopt;
}

std::optional<std::string> probeWritable(std::string_view folder) {
    fs::path existing = pathFromUtf8(folder);
    std::error_code error;
    while (!fs::exists(existing, error) && existing.has_relative_path() &&
           existing.parent_path() != existing)
        existing = existing.parent_path();
    // Named as a save's temporary file: a probe that a killed start left behind is
    // removed by a later save in that folder.
    const std::string probe = temporaryPathFor(utf8Of(existing / "brisvan.ini"));
    if (auto reason = writeFile(probe, ""))
        return reason;
    fs::remove(pathFromUtf8(probe), error);
    return std::nullopt;
}

std::optional<std::string> replaceFile(std::string_view path, const FileFiller& fill) {
    // A link stays: its target is what gets replaced.
    std::error_code error;
    const std::optional<fs::path> saved = savedFile(pathFromUtf8(path), error);
    if (!saved)
        return describeError(error);
    const fs::path& target = *saved;
    const fs::file_status old = fs::status(target, error);
    const bool exists = fs::exists(old);
    if (exists && fs::is_directory(old))
        return describeError(std::make_error_code(std::errc::is_a_directory));
    // Renaming needs only the folder's permission, so a file the user made read-only
    // to keep it is refused here, as Windows refuses it.
    if (exists && isReadOnly(old))
        return "文件是只读的";

    const std::string temp = temporaryPathFor(utf8Of(target));
    const fs::path tempPath = pathFromUtf8(temp);
    auto failed = [&](std::string reason) -> std::optional<std::string> {
        std::error_code ignored;
        fs::remove(tempPath, ignored);
        return reason;
    };
    if (auto reason = fill(temp))
        return failed(*reason);
    if (!flushToDisk(tempPath))
        return failed("写入磁盘出错");
    if (exists)
        fs::permissions(tempPath, old.permissions(), error);
    if (auto reason = renameOver(tempPath, target))
        return failed(*reason);
    removeAbandonedTemporaries(target);
    return std::nullopt;
}

std::optional<std::string> replaceFile(std::string_view path, std::string_view bytes) {
    return replaceFile(path, [bytes](const std::string& temp) { return writeFile(temp, bytes); });
}

} // namespace tail
