#pragma once
// One running copy of the program per data folder: a lock file that the running
// copy holds for its life, and a Unix domain socket on which a later start asks
// it to come forward and hears that it has. Both live in the user's runtime
// folder, named after the data folder.
#include "platform/desktop.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace tail {

// The folder as every start names it, however its path is written: the real path
// (symbolic links, "." and ".." resolved) of the nearest folder that exists, followed
// by the names below it that do not exist yet. A folder made later keeps the name it
// had before it existed.
std::string canonicalFolder(std::string_view dataFolder);
// "xinglu-tail-" and 16 hex digits of the FNV-1a 64 hash of the canonical folder's
// bytes (a path may be in any encoding): the lock is this plus ".lock", the socket
// ".sock".
std::string claimName(std::string_view dataFolder);

// The folder for the lock and the socket: `xdgRuntimeDir` when given, short enough
// for a socket's name, and a folder of this user's that no one else may enter;
// else the private folder in `tmp`. nullopt when none can be trusted; `why` then
// says why.
std::optional<std::string> runtimeFolderFor(const char* xdgRuntimeDir, std::string_view tmp,
                                            std::string& why);
// <tmp>/xinglu-tail-<uid>, created with mode 0700 when missing. nullopt unless
// it is a directory (not a symbolic link) of this user with mode 0700: another
// user could otherwise take the names and keep this program from starting.
std::optional<std::string> privateFolderIn(std::string_view tmp, std::string& why);

// How long a later start waits for the copy that has the folder to come forward
// or to end: long enough for a person to read the message of a copy that is
// closing, which holds the folder meanwhile.
inline constexpr std::chrono::milliseconds kClaimWaitBound = std::chrono::seconds(60);

class SingleCopy {
  public:
    // `runtimeFolder` nullopt: every claim succeeds, and says on stderr that the
    // check is off.
    explicit SingleCopy(std::optional<std::string> runtimeFolder,
                        std::chrono::milliseconds waitBound = kClaimWaitBound);
    ~SingleCopy();
    SingleCopy(const SingleCopy&) = delete;
    SingleCopy& operator=(const SingleCopy&) = delete;

    // Desktop::claimDataFolder, once per object.
    bool claim(std::string_view dataFolder, Desktop::AnotherStart anotherStart);

  private:
    bool listen(const std::string& socketPath);
    void accept();
    void read(int connection);

    std::optional<std::string> folder_;
    std::chrono::milliseconds waitBound_;
    Desktop::AnotherStart anotherStart_;
    int lock_ = -1;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> accepting_;
    // Connections whose byte has not come yet.
    std::map<int, std::unique_ptr<QSocketNotifier>> waiting_;
};

} // namespace tail
