#pragma once
// Where the program is, and where the user keeps programs' data.
#include <optional>
#include <string>

namespace tail {

class Folders {
  public:
    virtual ~Folders() = default;
    // The folder that holds the program file, without a trailing separator unless
    // it is a drive's root; nullopt when it cannot be found or named.
    virtual std::optional<std::string> programFolder() = 0;
    // The user's own folder for programs' data (on X11 $XDG_DATA_HOME, by default
    // ~/.local/share), used when the program's folder has no data folder beside it,
    // as when it is installed. nullopt on a desktop where the program is only ever
    // used from its own folder (Windows), or when the user has no such folder.
    virtual std::optional<std::string> userDataHome() = 0;
};

} // namespace tail
