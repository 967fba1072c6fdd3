#pragma once
// The desktop operations that the program's logic calls. One implementation per
// desktop (win32/, x11/) and a recording fake for the tests (fake/).
#include "base/hot_key.h"
#include "base/web_address.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tail {

// The key chords the program injects.
enum class Chord { CtrlV, CtrlEnter };

// How putting text on the clipboard went. Busy: another program holds the
// clipboard open for the moment, worth another try shortly (clipboardHolder()
// names it).
enum class ClipboardSet { Done, Busy, Failed };

// A top-level window as the desktop names it.
using WindowId = std::uint64_t;

// A hotkey's press, as the desktop tells of it.
struct HotKeyPress {
    HotKey key = HotKey::F8;
    // How long before the program heard of it the press was made: more than a
    // moment only when the program was held up (stopped, busy, the machine asleep).
    long long ageMs = 0;
    // The window that had the keyboard focus when the key went down; 0 when none had.
    WindowId window = 0;
    // Shift, Ctrl, Alt (AltGr too) or the logo key was down with it: a chord of the
    // application's, such as Shift+F10 for a context menu.
    bool withModifier = false;
};

// What a read of the clipboard found.
struct ClipboardText {
    enum class Status {
        Text,       // `text` is the clipboard's text, "" when it holds none
        Busy,       // another program holds it open for the moment: worth another try
        Unreadable, // its owner never answered
        TooLarge,   // more characters than the reader asked for at the most
    };
    Status status = Status::Text;
    std::string text; // UTF-8, CR LF line ends
    bool operator==(const ClipboardText&) const = default;
};

// A read of the clipboard still to be answered. Dropping it gives the read up: its
// callback never runs, and the clipboard's owner, if it is still sending, is told.
class ClipboardRead {
  public:
    virtual ~ClipboardRead() = default;
};

// "^v" and "^{ENTER}", the notation the logs and messages use.
std::string_view chordName(Chord chord);

// A skin library of the program's own, loaded into the process: it draws every
// window of the program, those opened later included, after a skin file.
class SkinLibrary {
  public:
    virtual ~SkinLibrary() = default;
    // Hooks the library into the program's windows.
    virtual void attach() = 0;
    // Applies the skin file (a full path); `name` picks a skin in it, "" the first.
    virtual void attachEx(std::string_view skinFile, std::string_view name) = 0;
};

class Desktop {
  public:
    virtual ~Desktop() = default;

    // The key-state word: bit 15 while the key is down, bit 0 when it was
    // pressed since the previous query, whichever application has the focus.
    virtual std::uint16_t keyState(HotKey key) = 0;
    // Calls `pressed` on the UI thread whenever a hotkey goes down, whichever
    // application has the focus: once a press, not again as a held key repeats, and
    // once keyState reports it. It may run from inside any other call of the
    // desktop's that reads the desktop's events. A later call replaces it; an empty
    // one stops the calls. False when the desktop cannot tell of every press: only
    // keyState, asked again and again, sees them then.
    virtual bool onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) = 0;
    // The window that has the keyboard focus now, named as HotKeyPress::window names
    // it; 0 when none has it, or none the desktop can name.
    virtual WindowId focusedWindow() = 0;

    // Replaces the clipboard's content with plain text (UTF-8). Unless Done, the
    // clipboard still holds what it held before, or nothing. Never waits.
    virtual ClipboardSet setClipboardText(std::string_view text) = 0;
    // Reads the clipboard's plain text and hands what it found to `done`, once; a
    // text of more than `mostCharacters` is TooLarge, and not read further. Never
    // waits: either `done` runs before this returns, and the result is nullptr, or it
    // runs later from the event loop, and not at all once the result has been dropped.
    // Each call is a read of its own: several may be under way side by side. A read
    // is dropped before the desktop goes.
    using ClipboardReader = std::function<void(ClipboardText)>;
    [[nodiscard]] virtual std::unique_ptr<ClipboardRead>
    readClipboardText(std::uintmax_t mostCharacters, ClipboardReader done) = 0;
    // The program that holds the clipboard open now, by its file name ("app.exe");
    // "" when none does or it cannot be named. Told to the user when the clipboard
    // stays busy.
    virtual std::string clipboardHolder() = 0;

    // Injects the chord into the window that has the keyboard focus; returns at once.
    // False when it was not sent: that window's program runs with higher rights than
    // this one (on Windows, as administrator), and its desktop would drop the keys
    // without a word.
    virtual bool sendChord(Chord chord) = 0;

    // Takes the key from the focused application (take) or gives it back (!take).
    // A taken key, pressed without Ctrl, Alt or Shift (with any lock key on),
    // reaches no application, while keyState still reports it; with a modifier it
    // goes on as before. False when another program has the key: it then stays
    // with the applications, watched as before. Giving back never fails.
    virtual bool takeKey(HotKey key, bool take) = 0;

    // Calls `fetched` once, when the focused window's application has read the
    // text last put on the clipboard, counting only reads after the last injected
    // Ctrl+V. A later call replaces the callback; an empty one cancels it. A desktop
    // that cannot tell the paste's read from others never calls it and returns
    // false: the caller bounds its wait.
    virtual bool onPasteFetched(std::function<void()> fetched) = 0;

    // Opens a web address in the user's browser.
    virtual void openUrl(const WebAddress& url) = 0;

    // A modal message box with an OK button.
    virtual void messageBox(std::string_view text, std::string_view caption) = 0;
    // Tells the user of something that changes what they see, and that they can do
    // nothing about at the moment: a message box with an OK button that the caller
    // does not wait for (the keys keep working while it is up). Each text is told
    // once a run; a later call with the same text does nothing.
    void notice(std::string_view text, std::string_view caption);

    // The folder that holds the program file, without a trailing separator unless
    // it is a drive's root; nullopt when it cannot be found or named.
    virtual std::optional<std::string> programFolder() = 0;
    // The user's own folder for programs' data (on X11 $XDG_DATA_HOME, by default
    // ~/.local/share), used when the program's folder has no data folder beside it,
    // as when it is installed. nullopt on a desktop where the program is only ever
    // used from its own folder (Windows), or when the user has no such folder.
    virtual std::optional<std::string> userDataHome() = 0;

    // Loads the skin library from exactly this full path, the desktop's suffix
    // (".dll", ".so") added, never through a search path. nullptr when it cannot be
    // loaded or lacks a function, with the reason in `why`. It stays loaded.
    virtual std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view pathWithoutSuffix,
                                                         std::string& why) = 0;
    // A quiet note for whoever watches the program (stderr, the debugger's
    // output); never a dialog.
    virtual void note(std::string_view text) = 0;

    // Claims the data folder for this copy of the program, for as long as it runs,
    // under one name however the folder's path is written. True: this copy has it.
    // False: another copy has it and came forward (or did not answer in time).
    //
    // A later start of the same folder knocks on the copy that has it: there
    // `anotherStart` runs, on the UI thread, with `cameForward`, which it calls once
    // that copy has come forward. A copy that is ending never calls it: the later
    // start waits for a bounded time, without any window, for the folder to be let
    // go, and then takes it itself.
    using AnotherStart = std::function<void(std::function<void()> cameForward)>;
    virtual bool claimDataFolder(std::string_view dataFolder, AnotherStart anotherStart) = 0;

  protected:
    // Shows a notice and returns at once.
    virtual void showNotice(std::string_view text, std::string_view caption) = 0;

  private:
    std::set<std::string, std::less<>> noticed_;
};

} // namespace tail
