#include "slots/hotkey_poller.h"

#include "platform/desktop.h"
#include "platform/window_system.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tail {

namespace {

constexpr std::uint16_t kKeyDown = 0x8000; // of the key-state word

const ControlDef& timerOf(const Window& form, std::string_view timer) {
    const ControlDef* c = form.def().find(timer);
    if (!c || c->kind != ControlKind::Timer || c->interval <= 0)
        throw std::logic_error(std::string(timer) + " is no running timer of " +
                               std::string(form.def().name));
    return *c;
}

} // namespace

HotkeyPoller::HotkeyPoller(Desktop& desktop, WindowSystem& windows, Window& form,
                           std::string_view timer)
    : desktop_(desktop), windows_(windows), form_(form), timer_(timerOf(form, timer)),
      interval_(timer_.interval), origin_(windows.monotonicMs()), lastTick_(origin_) {
    queue_.reserve(kTailSlots.size());
    for (const TailSlot& slot : kTailSlots)
        followText(slot);
    // A desktop that cannot tell of every press has the keys read at every tick.
    canSleep_ = desktop_.onHotKeyDown([self = std::weak_ptr(self_)] {
        if (auto alive = self.lock())
            (*alive)->keyDown();
    });
}

HotkeyPoller::~HotkeyPoller() {
    desktop_.onHotKeyDown({});
    if (waiting_)
        desktop_.onPasteFetched({});
    for (const TailSlot& slot : kTailSlots)
        if (taken_[slot.number - 1])
            desktop_.takeKey(slot.hotkey, false);
}

void HotkeyPoller::textChanged(std::string_view control) {
    for (const TailSlot& slot : kTailSlots)
        if (slot.text == control)
            followText(slot);
}

void HotkeyPoller::followText(const TailSlot& slot) {
    if (!slot.takesKey)
        return;
    // An empty slot pastes nothing: its key is the applications' again.
    const bool wanted = !form_.text(slot.text).empty();
    bool& taken = taken_[slot.number - 1];
    if (taken == wanted)
        return;
    if (!wanted) {
        desktop_.takeKey(slot.hotkey, false);
        taken = false;
        return;
    }
    // Refused: the key is only watched, as the other keys are; the next change of
    // the text tries again.
    taken = desktop_.takeKey(slot.hotkey, true);
    if (!taken && !std::exchange(refusalNoted_, true))
        desktop_.note(std::string(hotKeyName(slot.hotkey)) +
                      " cannot be taken from other programs (another program has it): it is "
                      "watched only, and a program with a menu may open its menu on it");
}

void HotkeyPoller::tick() {
    const long long now = windows_.monotonicMs();
    late_ = late_ || now - lastTick_ > kLateTickMs;
    lastTick_ = now;
    // While an earlier paste is being fetched the keys are left unread: the
    // desktop keeps their "pressed since" state for the next tick.
    if (waiting_)
        return;
    queue_.clear();
    next_ = 0;
    busyTries_ = 0;
    for (const TailSlot& slot : kTailSlots) {
        // Read also when late, so that a stale press is not seen again.
        const std::uint16_t state = desktop_.keyState(slot.hotkey);
        if (state != 0 && (!late_ || (state & kKeyDown)))
            queue_.push_back(&slot);
    }
    late_ = false;
    if (!queue_.empty())
        serveQueue();
    else
        sleep(); // no key down (a key held is queued, late or not) and none pressed since
}

void HotkeyPoller::sleep() {
    if (!canSleep_ || std::exchange(asleep_, true))
        return;
    form_.setEnabled(timer_.name, false);
}

void HotkeyPoller::keyDown() {
    if (!asleep_ || wakeAt_ >= 0)
        return;
    // The next point of the grid at which no tick has run yet: the one the running
    // timer would have read this press at.
    const long long now = windows_.monotonicMs();
    const long long since = std::max(now, lastTick_ + 1) - origin_;
    wakeAt_ = origin_ + (since + interval_ - 1) / interval_ * interval_;
    windows_.singleShot(static_cast<int>(wakeAt_ - now), [self = std::weak_ptr(self_)] {
        if (auto alive = self.lock())
            (*alive)->wake();
    });
}

void HotkeyPoller::wake() {
    // The grid point before this one had nothing to read: it counts as the tick
    // before, so that this tick is late only when it runs late itself.
    lastTick_ = std::max(lastTick_, wakeAt_ - interval_);
    wakeAt_ = -1;
    asleep_ = false;
    form_.setEnabled(timer_.name, true); // its period starts here, on the grid
    tick();
}

void HotkeyPoller::serveQueue() {
    while (next_ < queue_.size()) {
        const TailSlot& slot = *queue_[next_];
        const std::string text = form_.text(slot.text);
        if (text.empty()) {
            ++next_;
            continue;
        }
        const ClipboardSet set = desktop_.setClipboardText(text);
        if (set == ClipboardSet::Busy && ++busyTries_ < kClipboardTries) {
            pause(kClipboardRetryMs, false);
            return;
        }
        ++next_;
        busyTries_ = 0;
        // Never paste what the clipboard held before.
        if (set != ClipboardSet::Done)
            continue;
        // A later slot of this tick will replace the clipboard: wait until this
        // paste has been fetched. Armed before Ctrl+V so a quick read is not missed.
        const bool wait = laterSlotHasText();
        if (wait)
            pause(kFetchWaitMs, true);
        desktop_.sendChord(Chord::CtrlV);
        if (form_.value(slot.check) == 1)
            desktop_.sendChord(Chord::CtrlEnter);
        if (wait)
            return;
    }
}

bool HotkeyPoller::laterSlotHasText() const {
    for (std::size_t i = next_; i < queue_.size(); ++i)
        if (!form_.text(queue_[i]->text).empty())
            return true;
    return false;
}

void HotkeyPoller::pause(int ms, bool untilFetched) {
    waiting_ = true;
    auto resumeLater = [self = std::weak_ptr(self_), generation = ++generation_] {
        if (auto alive = self.lock())
            (*alive)->resume(generation);
    };
    if (untilFetched)
        desktop_.onPasteFetched(resumeLater);
    windows_.singleShot(ms, resumeLater);
}

void HotkeyPoller::resume(unsigned generation) {
    if (!waiting_ || generation != generation_)
        return;
    waiting_ = false;
    ++generation_;
    desktop_.onPasteFetched({});
    serveQueue();
}

} // namespace tail
