#pragma once
// Which window was in the foreground at a moment of the tick count, from the system's
// foreground events: a key press read late still names the window it was made in.
#include <deque>
#include <utility>
#include <windows.h>

namespace tail {

class ForegroundHistory {
  public:
    // Starts following the foreground; one history at a time in a process.
    ForegroundHistory();
    ~ForegroundHistory();
    ForegroundHistory(const ForegroundHistory&) = delete;
    ForegroundHistory& operator=(const ForegroundHistory&) = delete;

    // The foreground window at `time` (GetTickCount's clock, as messages are stamped).
    HWND at(DWORD time) const;

  private:
    static void CALLBACK onForeground(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD,
                                      DWORD time);

    HWINEVENTHOOK hook_ = nullptr;
    std::deque<std::pair<DWORD, HWND>> changes_; // oldest first
};

} // namespace tail
