#pragma once
// The program's folder on Windows; the program is portable only.
#include "platform/folders.h"

namespace tail {

class Win32Folders : public Folders {
  public:
    std::optional<std::string> programFolder() override;
    // The Windows program is portable only: its data stay beside it.
    std::optional<std::string> userDataHome() override { return std::nullopt; }
};

} // namespace tail
