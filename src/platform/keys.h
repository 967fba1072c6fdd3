#pragma once
// The desktop's keys: the slots' hotkeys watched, or taken, whichever application
// has the focus, and the window that has it.
#include "base/hot_key.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tail {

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

class Keys {
  public:
    virtual ~Keys() = default;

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
    // Takes the key from the focused application (take) or gives it back (!take).
    // A taken key, pressed without Ctrl, Alt or Shift (with any lock key on),
    // reaches no application, while keyState still reports it; with a modifier it
    // goes on as before. False when another program has the key: it then stays
    // with the applications, watched as before. Giving back never fails.
    virtual bool takeKey(HotKey key, bool take) = 0;
    // The hotkeys whose slots hold text, told at the start and after each change:
    // the keys worth hearing of. A desktop that hears of a key only by taking it
    // from every application (a Wayland compositor's global shortcuts) takes just
    // these, so that an empty slot's key stays the applications'. A desktop that
    // watches keys without taking them has no use for it.
    virtual void keysInUse(const std::vector<HotKey>& keys) { (void)keys; }
};

} // namespace tail
