#pragma once
// The desktop on Linux/X11, by part: the keys (XInput2 through X11Keyboard), the
// clipboard (X11Clipboard) and the injection (XTest) are the display protocol's;
// the shell, the folders, the skin loader and the single copy are Linux's and Qt's,
// for any desktop there to reuse.
#include "platform/desktop.h"
#include "platform/x11/linux_folders.h"
#include "platform/x11/qt_shell.h"
#include "platform/x11/single_copy.h"
#include "platform/x11/skin_loader.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_keyboard.h"

#include <QSocketNotifier>

namespace tail {

class X11Keys : public Keys {
  public:
    explicit X11Keys(X11Keyboard& keyboard);

    std::uint16_t keyState(HotKey key) override { return keyboard_.keyState(key); }
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) override;
    WindowId focusedWindow() override { return keyboard_.activeWindow(); }
    bool takeKey(HotKey key, bool take) override { return keyboard_.take(key, take); }

  private:
    X11Keyboard& keyboard_;
    QSocketNotifier notifier_; // the keyboard's events, read as they come
};

// XTest, into any window: X gives every client's keys to any window.
class X11Injection : public Injection {
  public:
    X11Injection(X11Keyboard& keyboard, X11Clipboard& clipboard)
        : keyboard_(keyboard), clipboard_(clipboard) {}
    bool sendChord(Chord chord) override;

  private:
    X11Keyboard& keyboard_;
    X11Clipboard& clipboard_; // told of each Ctrl+V, to see its read
};

struct X11Desktop {
    explicit X11Desktop(X11Keyboard& keyboard) : keys(keyboard), injection(keyboard, clipboard) {}
    operator Desktop() { return {keys, clipboard, injection, shell, folders, skins, singleCopy}; }

    X11Keys keys;
    X11Clipboard clipboard;
    X11Injection injection;
    QtShell shell;
    LinuxFolders folders;
    SharedSkinLoader skins;
    SingleCopy singleCopy;
};

} // namespace tail
