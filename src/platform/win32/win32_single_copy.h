#pragma once
// One running copy per data folder on Windows: a named mutex that the copy holds for
// its life, and a message-only window, named after the folder, that later starts
// knock on.
#include "platform/data_folder_claim.h"
#include "platform/win32/message_window.h"

#include <string>
#include <windows.h>

namespace tail {

class Shell;

class Win32SingleCopy : public DataFolderClaim {
  public:
    // `shell` tells the user what a start waits for.
    Win32SingleCopy(HINSTANCE instance, Shell& shell);
    // Lets the folder go: a start that waits for it has it now.
    ~Win32SingleCopy() override;
    Win32SingleCopy(const Win32SingleCopy&) = delete;
    Win32SingleCopy& operator=(const Win32SingleCopy&) = delete;

    bool claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) override;

    // The name a data folder is claimed under, "xinglu-tail-" and 16 hex digits:
    // the same for every way of writing the folder's path.
    static std::wstring claimName(std::string_view dataFolder);

  private:
    std::optional<LRESULT> handle(UINT msg, WPARAM wp, LPARAM lp);

    Shell& shell_;
    HANDLE claim_ = nullptr; // the data folder's mutex, while this copy has it
    AnotherStart anotherStart_;
    win32::MessageWindow window_;
};

} // namespace tail
