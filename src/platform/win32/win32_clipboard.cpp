#include "platform/win32/win32_clipboard.h"

#include "platform/win32/wide.h"
#include "platform/win32/window_process.h"

#include <cstring>
#include <cwchar>

namespace tail {

namespace {

constexpr wchar_t kClassName[] = L"XingluTailClipboard";

HGLOBAL globalCopy(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h)) {
        std::memcpy(p, data, size);
        GlobalUnlock(h);
        return h;
    }
    GlobalFree(h);
    return nullptr;
}

// Asks clipboard history, cloud clipboard and clipboard monitors to leave the
// text alone: these are registered formats that Windows and the usual
// clipboard managers look for.
void markPrivate() {
    static const UINT exclude =
        RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    static const UINT cloud = RegisterClipboardFormatW(L"CanUploadToCloudClipboard");
    const DWORD no = 0;
    for (UINT format : {exclude, history, cloud})
        if (format)
            if (HGLOBAL h = globalCopy(&no, sizeof no); h && !SetClipboardData(format, h))
                GlobalFree(h);
}

} // namespace

Win32Clipboard::Win32Clipboard(HINSTANCE instance)
    : window_(instance, kClassName,
              [this](UINT msg, WPARAM wp, LPARAM lp) { return handle(msg, wp, lp); }) {}

std::optional<LRESULT> Win32Clipboard::handle(UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_RENDERFORMAT:
        if (wp == CF_UNICODETEXT)
            render();
        return 0;
    case WM_RENDERALLFORMATS:
        if (OpenClipboard(window_.hwnd())) {
            if (GetClipboardOwner() == window_.hwnd())
                render();
            CloseClipboard();
        }
        return 0;
    case WM_DESTROYCLIPBOARD:
        pending_.clear();
        pending_.shrink_to_fit();
        return 0;
    default:
        return std::nullopt;
    }
}

ClipboardSet Win32Clipboard::setClipboardText(std::string_view text) {
    // Another program may hold the clipboard for a moment; the caller tries
    // again later rather than this waiting on the UI thread.
    if (!OpenClipboard(window_.hwnd()))
        return ClipboardSet::Busy;
    bool ok = EmptyClipboard() != 0;
    if (ok) {
        pending_ = win32::widen(text);
        // Rendered when a program asks for it: a long text is converted and
        // copied only when read.
        SetClipboardData(CF_UNICODETEXT, nullptr);
        markPrivate();
    }
    CloseClipboard();
    return ok ? ClipboardSet::Done : ClipboardSet::Failed;
}

void Win32Clipboard::render() {
    const std::size_t bytes = (pending_.size() + 1) * sizeof(wchar_t);
    HGLOBAL h = globalCopy(pending_.c_str(), bytes);
    if (h && !SetClipboardData(CF_UNICODETEXT, h))
        GlobalFree(h);
}

std::unique_ptr<ClipboardRead> Win32Clipboard::readClipboardText(std::uintmax_t mostCharacters,
                                                                 ClipboardReader done) {
    // OpenClipboard fails at once on a clipboard another program holds open: the
    // answer is always there at once.
    done(clipboardText(mostCharacters));
    return nullptr;
}

ClipboardText Win32Clipboard::clipboardText(std::uintmax_t mostCharacters) {
    ClipboardText result;
    if (!OpenClipboard(window_.hwnd())) {
        result.status = ClipboardText::Status::Busy; // another program holds it open
        return result;
    }
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            const std::size_t units = wcsnlen(p, GlobalSize(h) / sizeof *p);
            // A character takes a UTF-16 unit at least: more units than the reader takes
            // characters are not even converted.
            if (units > mostCharacters)
                result.status = ClipboardText::Status::TooLarge;
            else
                result.text = win32::narrow(std::wstring_view(p, units));
            GlobalUnlock(h);
        }
    CloseClipboard();
    return result;
}

std::string Win32Clipboard::clipboardHolder() {
    return win32::narrow(win32::programFileOf(GetOpenClipboardWindow()));
}

bool Win32Clipboard::onPasteFetched(std::function<void()>) {
    // Never called: the paste cannot be seen here, so the caller's bound ends the
    // wait. A render looked like the paste, but Windows posts WM_CLIPBOARDUPDATE to
    // the clipboard's listeners when the text is put, and a thread takes posted
    // messages before input: a foreground program that reads the clipboard on every
    // update reads it, and makes this program render, before it handles the
    // injected Ctrl+V, whose own read then finds the text rendered and goes unseen.
    // Counting that render let the next slot of the tick replace the text before
    // the paste. Offering the text again after the Ctrl+V does not help: that is
    // another update, which such a program reads first again. From here the two
    // reads look alike, so only the bound is sound.
    return false;
}

} // namespace tail
