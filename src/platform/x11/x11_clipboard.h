#pragma once
// The CLIPBOARD on X11: the slots' texts through Qt, another program's text through
// X11ClipboardReader, and the paste's read seen among the owner's requests.
#include "platform/clipboard.h"
#include "platform/x11/x11_clipboard_reader.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <array>
#include <memory>

namespace tail {

class X11Clipboard : public QObject, public Clipboard, private QAbstractNativeEventFilter {
  public:
    X11Clipboard();
    ~X11Clipboard() override;

    ClipboardSet setClipboardText(std::string_view text) override;
    std::unique_ptr<ClipboardRead> readClipboardText(std::uintmax_t mostCharacters,
                                                     ClipboardReader done) override;
    // X has no lock on the clipboard: nobody holds it open.
    std::string clipboardHolder() override { return {}; }
    bool onPasteFetched(std::function<void()> fetched) override;

    // A Ctrl+V goes to `focusWindow` now: only its client's reads count from here.
    void pasteSentTo(std::uint32_t focusWindow);

  private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
    // True while some client, this one included, owns the CLIPBOARD.
    bool clipboardHasOwner() const;

    std::function<void()> fetched_;
    // The X client whose windows count as the paste's reader: the one that had
    // the focus at the last Ctrl+V. 0 means any reader counts.
    std::uint32_t readerClient_ = 0;
    std::uint32_t idMask_ = 0;
    std::uint32_t clipboardAtom_ = 0;
    // The targets a reader asks for when it wants the text itself.
    std::array<std::uint32_t, 6> textTargets_{};
    bool pasteSent_ = false;
    // A reader asks for the text more than once; the paste counts as fetched
    // once its requests have settled.
    QTimer settle_;
    std::unique_ptr<X11ClipboardReader> reader_; // none off screen
    // Counts the program's own takes of the clipboard: an answer to a read begun
    // before the last one may be the program's own text.
    unsigned clipboardTakes_ = 0;
};

} // namespace tail
