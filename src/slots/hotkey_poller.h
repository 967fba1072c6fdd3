#pragma once
#include "slots/tail_slot.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tail {

class Desktop;
struct ControlDef;
class Window;
class WindowSystem;

// Pastes a slot's text into the focused window when its hotkey is down.
// tick() runs from the form's timer, whose ticks fall on a grid that starts with the
// poller. While no hotkey is down and none was pressed since the last tick the
// poller stops the timer, so that nothing wakes the program; a press starts it
// again from the next point of the grid, where its tick would have come had it
// never stopped. A slot that takes its key (F10) has it taken from the
// applications from the poller's start, and again after each change of its text,
// while it holds text; the poller gives it back at its end.
class HotkeyPoller {
  public:
    // How long a paste may take to be fetched before the next slot of the same
    // tick replaces the clipboard anyway.
    static constexpr int kFetchWaitMs = 1000;
    // Another program may hold the clipboard open for a moment: the slot is
    // tried again after a short pause, and given up after this many tries.
    static constexpr int kClipboardRetryMs = 10;
    static constexpr int kClipboardTries = 5;
    // A tick this long after the one before comes late: the program was held up (a
    // slow machine, the system waking from sleep). A key pressed and let go before it
    // may have been meant for a window that no longer has the focus, so only the
    // keys still held down then paste.
    static constexpr int kLateTickMs = 3000;

    // Made once the form's slots hold their texts, as `timer`, the form's timer that
    // runs tick(), starts: the grid starts here, its step the timer's interval.
    HotkeyPoller(Desktop& desktop, WindowSystem& windows, Window& form, std::string_view timer);
    ~HotkeyPoller();
    HotkeyPoller(const HotkeyPoller&) = delete;
    HotkeyPoller& operator=(const HotkeyPoller&) = delete;

    // The timer's tick: reads the keys and pastes the slots of those pressed.
    void tick();
    // A control of the form changed its text.
    void textChanged(std::string_view control);
    // True while the tick waits: for a paste to be fetched before the next slot,
    // or for a busy clipboard.
    bool waiting() const { return waiting_; }

  private:
    void serveQueue();
    bool laterSlotHasText() const;
    void pause(int ms, bool untilFetched);
    void resume(unsigned generation);
    void followText(const TailSlot& slot);
    void sleep();
    void keyDown();
    void wake();

    Desktop& desktop_;
    WindowSystem& windows_;
    Window& form_;
    const ControlDef& timer_;
    int interval_;                       // the timer's, in ms: the grid's step
    long long origin_;                   // the grid's start
    bool canSleep_ = false;              // the desktop tells of each press
    bool asleep_ = false;                // the timer stopped, nothing to do until a press
    long long wakeAt_ = -1;              // the grid point a press wakes the poller at; -1: none due
    std::vector<const TailSlot*> queue_; // slots fired but not yet served
    std::size_t next_ = 0;
    int busyTries_ = 0; // of the slot at next_
    bool waiting_ = false;
    unsigned generation_ = 0;                     // tells a stale timeout from the current wait
    std::array<bool, kTailSlots.size()> taken_{}; // by slot
    bool refusalNoted_ = false;
    long long lastTick_;
    bool late_ = false; // a tick came late since the keys were last read
    // Timer callbacks may outlive the poller; they hold this weakly.
    std::shared_ptr<HotkeyPoller*> self_ = std::make_shared<HotkeyPoller*>(this);
};

} // namespace tail
