#include "platform/x11/linux_folders.h"

#include <cstdlib>
#include <unistd.h>

namespace tail {

std::optional<std::string> LinuxFolders::programFolder() {
    // The executable's own path, as bytes: a folder named in another encoding
    // (GBK, from an archive unpacked here) is still the folder.
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos || path.ends_with(" (deleted)"))
        return std::nullopt;
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

std::optional<std::string> xdgBaseFolder(const char* variable, const char* underHome) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/')
        return std::string(xdg);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + underHome;
    return std::nullopt;
}

std::optional<std::string> LinuxFolders::userDataHome() {
    return xdgBaseFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace tail
