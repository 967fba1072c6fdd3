#pragma once
// The program's folder and the user's data home on Linux, whatever the display.
#include "platform/folders.h"

namespace tail {

// One of the user's XDG base folders: $`variable` when it is an absolute path (a
// relative one is invalid and ignored, as the XDG base directory rules ask), else
// `underHome` in $HOME; none without either.
std::optional<std::string> xdgBaseFolder(const char* variable, const char* underHome);

class LinuxFolders : public Folders {
  public:
    std::optional<std::string> programFolder() override;
    std::optional<std::string> userDataHome() override;
};

} // namespace tail
