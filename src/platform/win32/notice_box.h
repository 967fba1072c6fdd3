#pragma once
// A message box on a thread of its own: the UI thread goes on (keys, timers, the
// wait for another copy) while the user reads it, and the program can take it
// down again when what it said no longer holds.
#include <string>
#include <windows.h>

namespace tail::win32 {

class NoticeBox {
  public:
    // Shows the box at once; `type` as MessageBoxW's (MB_OK, MB_OKCANCEL, ...).
    NoticeBox(std::wstring text, std::wstring caption, UINT type);
    // Takes the box down if the user has not answered it.
    ~NoticeBox();
    NoticeBox(const NoticeBox&) = delete;
    NoticeBox& operator=(const NoticeBox&) = delete;

    // The button the user pressed (IDOK, IDCANCEL, ...); 0 while the box is up.
    int answer() const;

  private:
    static DWORD WINAPI run(void* self);

    std::wstring text_, caption_;
    UINT type_;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    volatile LONG answer_ = 0;
};

} // namespace tail::win32
