#pragma once
// The clipboard on Windows: the slots' texts with delayed rendering, another
// program's text read at once, and who holds the clipboard open.
#include "platform/clipboard.h"
#include "platform/win32/message_window.h"

#include <string>
#include <windows.h>

namespace tail {

class Win32Clipboard : public Clipboard {
  public:
    explicit Win32Clipboard(HINSTANCE instance);

    ClipboardSet setClipboardText(std::string_view text) override;
    std::unique_ptr<ClipboardRead> readClipboardText(std::uintmax_t mostCharacters,
                                                     ClipboardReader done) override;
    // The program of the window that has the clipboard open.
    std::string clipboardHolder() override;
    bool onPasteFetched(std::function<void()> fetched) override;

    // What readClipboardText hands on, read at once.
    ClipboardText clipboardText(std::uintmax_t mostCharacters);

  private:
    std::optional<LRESULT> handle(UINT msg, WPARAM wp, LPARAM lp);
    void render();

    std::wstring pending_; // the text put on the clipboard, rendered on request
    // Owns the clipboard. Destroyed first: going, it renders the pending text, so
    // that the text stays on the clipboard after the program ends.
    win32::MessageWindow window_;
};

} // namespace tail
