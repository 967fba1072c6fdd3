#pragma once
// One running copy of the program per user and data folder: a socket in Linux's
// abstract namespace, named after both, that the running copy holds for its life
// and on which a later start asks it to come forward and hears that it has. The
// name lives in the kernel, not in a folder: no environment of a start changes it,
// no cleaner of runtime files removes it, and it goes with the copy's process.
// Any user may bind any name: one held by another user's socket is passed over for
// the next ("-1" to "-7" after it), so that no one else turns the check off or
// keeps the program from starting.
#include "platform/data_folder_claim.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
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
// bytes (a path may be in any encoding). The claim's socket is named this, "-" and
// the user's number.
std::string claimName(std::string_view dataFolder);

// How long a later start waits for the copy that has the folder to come forward
// or to end: long enough for a person to read the message of a copy that is
// closing, which holds the folder meanwhile.
inline constexpr std::chrono::milliseconds kClaimWaitBound = std::chrono::seconds(60);

class SingleCopy : public DataFolderClaim {
  public:
    explicit SingleCopy(std::chrono::milliseconds waitBound = kClaimWaitBound);
    ~SingleCopy() override;
    SingleCopy(const SingleCopy&) = delete;
    SingleCopy& operator=(const SingleCopy&) = delete;

    // Once per object.
    bool claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) override;

  private:
    // Binds the name and listens on it; false with errno set when the name is taken
    // or the socket cannot be made.
    bool listen(const std::string& name);
    void accept();
    void read(int connection);

    std::chrono::milliseconds waitBound_;
    DataFolderClaim::AnotherStart anotherStart_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> accepting_;
    // Connections whose byte has not come yet.
    std::map<int, std::unique_ptr<QSocketNotifier>> waiting_;
};

} // namespace tail
