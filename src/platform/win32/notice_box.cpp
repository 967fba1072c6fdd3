#include "platform/win32/notice_box.h"

#include <utility>

namespace tail::win32 {

NoticeBox::NoticeBox(std::wstring text, std::wstring caption, UINT type)
    : text_(std::move(text)), caption_(std::move(caption)), type_(type) {
    thread_ = CreateThread(nullptr, 0, run, this, 0, &threadId_);
}

DWORD WINAPI NoticeBox::run(void* self) {
    auto* box = static_cast<NoticeBox*>(self);
    // No owner: the box stands on its own, in front, with its taskbar button.
    const int answer = MessageBoxW(nullptr, box->text_.c_str(), box->caption_.c_str(),
                                   box->type_ | MB_SETFOREGROUND | MB_TOPMOST);
    InterlockedExchange(&box->answer_, answer ? answer : IDCANCEL);
    return 0;
}

int NoticeBox::answer() const {
    return static_cast<int>(InterlockedCompareExchange(const_cast<LONG*>(&answer_), 0, 0));
}

namespace {

BOOL CALLBACK closeBox(HWND hwnd, LPARAM) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

NoticeBox::~NoticeBox() {
    if (!thread_)
        return;
    // The box may not exist yet when the thread has only just started: asked again
    // until the thread ends.
    while (WaitForSingleObject(thread_, 20) == WAIT_TIMEOUT)
        EnumThreadWindows(threadId_, closeBox, 0);
    CloseHandle(thread_);
}

} // namespace tail::win32
