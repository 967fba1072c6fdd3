#pragma once
// The program's folder and the user's data home on Linux, whatever the display.
#include "platform/folders.h"

namespace tail {

class LinuxFolders : public Folders {
  public:
    std::optional<std::string> programFolder() override;
    std::optional<std::string> userDataHome() override;
};

} // namespace tail
