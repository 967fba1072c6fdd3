#pragma once
// A message-only window of a desktop part's own: it receives that part's messages
// (Raw Input, hot keys, clipboard rendering, another start's knock) and nothing else.
#include <functional>
#include <optional>
#include <windows.h>

namespace tail::win32 {

class MessageWindow {
  public:
    // A message the handler leaves (nullopt) goes to DefWindowProc.
    using Handler = std::function<std::optional<LRESULT>(UINT msg, WPARAM wp, LPARAM lp)>;

    // Registers the class once a process; the window has no title.
    MessageWindow(HINSTANCE instance, const wchar_t* className, Handler handler);
    // The window's last messages (WM_RENDERALLFORMATS, say) reach the handler.
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // nullptr when the window could not be made.
    HWND hwnd() const { return hwnd_; }

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    Handler handler_;
    HWND hwnd_ = nullptr;
};

} // namespace tail::win32
