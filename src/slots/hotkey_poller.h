#pragma once
// Pastes a slot's text into the focused window when its hotkey is pressed.
#include "base/tail_slot.h"
#include "platform/desktop.h"

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tail {

struct ControlDef;
class Window;
class WindowSystem;

// A desktop that tells of each press has it served at once (a chord's keys together),
// into the window it was pressed in; a key held down pastes again every interval of
// the form's timer from its press. The timer itself then stays stopped, so nothing
// wakes the program while no key is down. A desktop that cannot tell of presses has
// the keys read at every tick of the timer instead.
//
// Keys pressed together are served in slot order, each paste fetched before the next
// slot replaces the clipboard. A slot that takes its key (F10) has it taken from the
// applications from the poller's start, and again after each change of its text,
// while it holds text; the poller gives it back at its end. The desktop hears which
// keys' slots hold text, from the start and at each change.
class HotkeyPoller {
  public:
    // Presses this close together are one chord, served in slot order: a paste waits
    // this long after the press that asks for it.
    static constexpr int kChordMs = 5;
    // How long a paste may take to be fetched before the poller goes on anyway: the
    // next slot replaces the clipboard, or Ctrl+Enter posts the reply.
    static constexpr int kFetchWaitMs = 1000;
    // How long the target has, once it fetched the paste, to take the text in before
    // Ctrl+Enter posts the reply: a rich editor inserts a paste in a later step.
    static constexpr int kTakeInMs = 150;
    // Where the desktop cannot see the fetch: how long a target takes to handle the
    // Ctrl+V, before the take-in time begins.
    static constexpr int kPostWithoutFetchMs = 250;
    // How often a paste looks whether the key another program has taken is up yet.
    static constexpr int kKeyUpCheckMs = 20;
    // A press the program hears of this long after it was made (or a tick this long
    // after the one before) comes late: the program was held up (stopped, a slow
    // machine, the system waking from sleep). A key let go meanwhile may have been
    // meant for a window that no longer has the focus, so only a key still held pastes.
    static constexpr int kLateMs = 3000;

    // Made once the form's slots hold their texts, as `timer`, the form's timer whose
    // interval paces a key held and which runs tick(), starts.
    HotkeyPoller(Keys& keys, Clipboard& clipboard, Injection& injection, Shell& shell,
                 WindowSystem& windows, Window& form, std::string_view timer);
    ~HotkeyPoller();
    HotkeyPoller(const HotkeyPoller&) = delete;
    HotkeyPoller& operator=(const HotkeyPoller&) = delete;

    // The timer's tick: reads the keys and pastes the slots of those pressed, on a
    // desktop that cannot tell of presses.
    void tick();
    // A control of the form changed its text.
    void textChanged(std::string_view control);
    // True while pastes wait: for the last one to be fetched, for its reply to be
    // posted, or for a busy clipboard.
    bool waiting() const { return retrying_ || takingIn_ || (fetch_ && !queue_.empty()); }

  private:
    // A paste still to be served: its slot, and the window it was pressed in (0: not
    // known, read at a tick).
    struct Paste {
        const TailSlot* slot;
        WindowId window;
        long long busySince = -1; // when the clipboard was first found busy for it
    };

    // The last paste injected, until it has read the clipboard (or the bound passed).
    struct Fetch {
        std::string text;
        bool posting; // Ctrl+Enter follows once the text is in
        WindowId window;
    };

    void pressed(const HotKeyPress& press);
    void repeat(std::size_t slot, unsigned generation, WindowId window);
    void serveSoon();
    void serveQueue();
    // Serves the paste at the head of the queue again after `ms`.
    void retryLater(Paste paste, int ms);
    void expectFetch(std::string text, bool posting, WindowId window);
    void cancelFetch();
    void fetched(unsigned generation);
    // Runs `then` after `ms`, unless the poller has gone.
    void later(int ms, std::function<void()> then);
    void followText(const TailSlot& slot);
    // Tells the desktop the keys whose slots hold text, when they changed.
    void tellKeysInUse();

    Keys& keys_;
    Clipboard& clipboard_;
    Injection& injection_;
    Shell& shell_;
    WindowSystem& windows_;
    Window& form_;
    const ControlDef& timer_;
    int interval_;              // the timer's, in ms: how often a key held pastes
    bool tellsPresses_ = false; // the desktop tells of each press
    std::deque<Paste> queue_;
    bool serveDue_ = false;
    std::optional<Fetch> fetch_;
    unsigned fetchGeneration_ = 0; // tells a stale end of a wait from the current one
    bool retrying_ = false;        // the clipboard was busy: tried again shortly
    bool takingIn_ = false;        // the target takes the text in before Ctrl+Enter
    std::array<unsigned, kTailSlots.size()> presses_{}; // by slot: tells a stale repeat
    std::array<bool, kTailSlots.size()> taken_{};       // by slot
    bool refusalNoted_ = false;
    std::vector<HotKey> keysInUse_;
    bool keysInUseTold_ = false;
    long long lastTick_;
    bool late_ = false; // a tick came late since the keys were last read
    // Timer callbacks may outlive the poller; they hold this weakly.
    std::shared_ptr<HotkeyPoller*> self_ = std::make_shared<HotkeyPoller*>(this);
};

} // namespace tail
