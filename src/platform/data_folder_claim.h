#pragma once
// One running copy of the program per data folder.
#include <functional>
#include <string_view>

namespace tail {

class DataFolderClaim {
  public:
    virtual ~DataFolderClaim() = default;
    // Claims the data folder for this copy of the program, for as long as it runs,
    // under one name however the folder's path is written. True: this copy has it.
    // False: another copy has it and came forward (or did not answer in time).
    //
    // A later start of the same folder knocks on the copy that has it: there
    // `anotherStart` runs, on the UI thread, with `cameForward`, which it calls once
    // that copy has come forward. A copy that is ending never calls it: the later
    // start waits for a bounded time, without any window, for the folder to be let
    // go, and then takes it itself.
    using AnotherStart = std::function<void(std::function<void()> cameForward)>;
    virtual bool claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) = 0;
};

} // namespace tail
