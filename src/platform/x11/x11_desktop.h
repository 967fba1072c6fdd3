#pragma once
#include "platform/desktop.h"
#include "platform/x11/single_copy.h"
#include "platform/x11/x11_clipboard_reader.h"
#include "platform/x11/x11_keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <memory>

namespace tail {

// The desktop operations on Linux/X11: keys through X11Keyboard, the clipboard
// through Qt and, for another program's text, X11ClipboardReader; web addresses
// through the desktop's URL opener.
class X11Desktop : public QObject, public Desktop, private QAbstractNativeEventFilter {
  public:
    explicit X11Desktop(X11Keyboard& keyboard);
    ~X11Desktop() override;

    std::uint16_t keyState(HotKey key) override;
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) override;
    WindowId focusedWindow() override;
    ClipboardSet setClipboardText(std::string_view text) override;
    std::unique_ptr<ClipboardRead> readClipboardText(std::uintmax_t mostCharacters,
                                                     ClipboardReader done) override;
    // X has no lock on the clipboard: nobody holds it open.
    std::string clipboardHolder() override { return {}; }
    // X gives every client's keys to any window.
    bool sendChord(Chord chord) override;
    bool takeKey(HotKey key, bool take) override;
    bool onPasteFetched(std::function<void()> fetched) override;
    void openUrl(const WebAddress& url) override;
    void messageBox(std::string_view text, std::string_view caption) override;
    std::optional<std::string> programFolder() override;
    std::optional<std::string> userDataHome() override;
    std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                 std::string& why) override;
    void note(std::string_view text) override;
    bool claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) override;

  protected:
    // A message box that is not modal: it goes away with its OK button.
    void showNotice(std::string_view text, std::string_view caption) override;

  private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
    // True while some client, this one included, owns the CLIPBOARD.
    bool clipboardHasOwner() const;

    X11Keyboard& keyboard_;
    QSocketNotifier notifier_;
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
    std::unique_ptr<SingleCopy> singleCopy_;
    std::unique_ptr<X11ClipboardReader> reader_; // none off screen
    // Counts the program's own takes of the clipboard: an answer to a read begun
    // before the last one may be the program's own text.
    unsigned clipboardTakes_ = 0;
};

} // namespace tail
