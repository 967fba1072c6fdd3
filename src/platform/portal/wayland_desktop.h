#pragma once
// The desktop on Linux/Wayland. The program's windows stay X windows through
// XWayland (Qt's X11 platform, the X11 desktop's clipboard, which the compositor
// bridges to Wayland's); the keys and the injection, which X cannot reach across
// Wayland windows, go through the desktop portals (global shortcuts, remote
// desktop) once the user granted them, and through X11 until then, or when the
// user refused: X windows still get their pastes.
#include "platform/desktop.h"
#include "platform/portal/portal_grants.h"
#include "platform/portal/portal_remote_desktop.h"
#include "platform/portal/portal_shortcuts.h"
#include "platform/x11/x11_desktop.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tail {

// The program's desktop entry, by which the portals name it: the name of its file
// in the applications folder, without ".desktop" (set by the build).
inline constexpr const char* kDesktopEntryId = TAIL_DESKTOP_ENTRY_ID;

// The hotkeys: a key the portal has bound is told by the compositor, from any
// window; any other key is watched through X11, in X windows only.
class WaylandKeys : public Keys {
  public:
    // `givesBack`: the keys of empty slots are given back to the applications, where
    // taking one again asks the user nothing; GNOME asks anew for a key it had
    // given back, so there the three keys stay taken for the run.
    // `firstUse` runs from the event loop after the keys in use are first told.
    WaylandKeys(X11Keys& x11, bool givesBack, std::function<void()> firstUse);

    std::uint16_t keyState(HotKey key) override;
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) override;
    // Wayland names no focused window to other programs: none is named once any
    // key comes through the portal, and pastes go to whichever has the focus.
    WindowId focusedWindow() override;
    bool takeKey(HotKey key, bool take) override;
    void keysInUse(const std::vector<HotKey>& keys) override;

    // Hands the keys to the portal. `askAll`: the user has not yet let the program
    // bind every key, so the first binding asks for all three at once (one
    // question), and only then narrows to the keys in use (where keys are given
    // back). `done` hears of the first binding; later ones, as slots fill and
    // empty, ask nothing.
    using Bound = PortalShortcuts::Bound;
    void usePortal(PortalShortcuts& shortcuts, bool askAll, Bound done);
    // A key event from the portal.
    void portalKey(HotKey key, bool down, long long timestampMs);

  private:
    struct State {
        bool bound = false;        // by the portal
        bool down = false;         // between its press and its release
        bool pressedSince = false; // since keyState was last asked
    };
    State& state(HotKey key);
    bool anyBound() const;
    void bindInUse();
    void bound(const std::vector<HotKey>& keys);

    X11Keys& x11_;
    const bool givesBack_;
    std::function<void()> firstUse_;
    PortalShortcuts* shortcuts_ = nullptr;
    std::function<void(const HotKeyPress&)> pressed_;
    std::array<State, 3> states_{};
    std::vector<HotKey> inUse_;
    long long asleepAtLastKey_; // the machine's time asleep at the last portal key event
};

// Ctrl+V and Ctrl+Enter: through the portal's keyboard once it is granted (into
// any window), through XTest until then (X windows only).
class WaylandInjection : public Injection {
  public:
    WaylandInjection(X11Injection& x11, PortalRemoteDesktop& portal) : x11_(x11), portal_(portal) {}
    bool sendChord(Chord chord) override;

  private:
    X11Injection& x11_;
    PortalRemoteDesktop& portal_;
};

// The X CLIPBOARD, which the compositor offers Wayland windows as theirs. A paste
// into a Wayland window is read by the compositor's bridge, among its other reads:
// with the portal's keyboard the paste's read is not told apart, and the caller
// bounds its wait.
class BridgedClipboard : public Clipboard {
  public:
    BridgedClipboard(X11Clipboard& x11, const PortalRemoteDesktop& portal)
        : x11_(x11), portal_(portal) {}
    ClipboardSet setClipboardText(std::string_view text) override {
        return x11_.setClipboardText(text);
    }
    std::unique_ptr<ClipboardRead> readClipboardText(std::uintmax_t mostCharacters,
                                                     ClipboardReader done) override {
        return x11_.readClipboardText(mostCharacters, std::move(done));
    }
    std::string clipboardHolder() override { return x11_.clipboardHolder(); }
    bool onPasteFetched(std::function<void()> fetched) override;

  private:
    X11Clipboard& x11_;
    const PortalRemoteDesktop& portal_;
};

struct WaylandDesktop {
    explicit WaylandDesktop(X11Keyboard& keyboard);
    operator Desktop() { return {keys, clipboard, injection, shell, folders, skins, singleCopy}; }

    X11Keys x11Keys;
    X11Clipboard x11Clipboard;
    X11Injection x11Injection;
    PortalShortcuts shortcuts;
    PortalRemoteDesktop remote;
    WaylandKeys keys;
    BridgedClipboard clipboard;
    WaylandInjection injection;
    QtShell shell;
    LinuxFolders folders;
    SharedSkinLoader skins;
    SingleCopy singleCopy;

  private:
    // Asks the portals for the keys and the keyboard, after telling the user what
    // for when the desktop will ask them: once the main window is up and its keys are
    // known, so that only the copy that runs asks, and above its window.
    void start();
    void portalsOffered(bool offered);
    void askPortals();
    void shortcutsBound(PortalAnswer answer, const std::vector<HotKey>& bound,
                        const QString& error);
    void remoteStarted(PortalAnswer answer, const QString& token, const QString& error);
    void remoteClosed();
    void save();
    void tell(const std::string& text, const std::string& note);

    PortalGrants grants_;
};

} // namespace tail
