#include "platform/os/ini_profile.h"

#include "platform/os/file_io.h"
#include "platform/os/ini_text.h"

namespace tail {

namespace {

// Far beyond any options file; a larger one is not taken for one.
constexpr std::uintmax_t kMaxIniBytes = 16 * 1024 * 1024;

} // namespace

std::size_t portableGetProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, char* buffer,
                                     std::size_t size, const std::string& path) {
    const FileRead file = readFile(path, kMaxIniBytes);
    return iniGetString(file.status == FileRead::Status::Ok ? file.bytes : "", section, key,
                        defaultValue, buffer, size);
}

bool portableWriteProfileString(const std::string& section, const std::string& key,
                                const std::string& value, const std::string& path) {
    const FileRead file = readFile(path, kMaxIniBytes);
    if (file.status == FileRead::Status::Failed)
        return false;
    return !writeFile(path, iniSetString(file.bytes, section, key, value));
}

} // namespace tail
