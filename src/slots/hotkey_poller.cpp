#include "slots/hotkey_poller.h"

#include "app_title.h"
#include "platform/desktop.h"
#include "platform/window_system.h"
#include "slots/busy_clipboard.h"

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

const TailSlot* slotOfHotKey(HotKey key) {
    for (const TailSlot& slot : kTailSlots)
        if (slot.hotkey == key)
            return &slot;
    return nullptr;
}

std::size_t i(const TailSlot& slot) {
    return static_cast<std::size_t>(slot.number - 1);
}

std::string nameOf(const TailSlot& slot) {
    return std::string(hotKeyName(slot.hotkey));
}

// Windows drops keys sent to a program that runs as administrator, without a word.
constexpr std::string_view kAboveNotice =
    "当前窗口的程序是以管理员身份运行的，本程序没有权限往里面发送按键，所以没有粘贴。"
    "小尾巴已经放在剪贴板上了：请在那个窗口里按 Ctrl+V 粘贴；"
    "或者把本程序也以管理员身份运行（右键 xinglu-tail.exe，选“以管理员身份运行”）。";

} // namespace

HotkeyPoller::HotkeyPoller(Keys& keys, Clipboard& clipboard, Injection& injection, Shell& shell,
                           WindowSystem& windows, Window& form, std::string_view timer)
    : keys_(keys), clipboard_(clipboard), injection_(injection), shell_(shell), windows_(windows),
      form_(form), timer_(timerOf(form, timer)), interval_(timer_.interval),
      lastTick_(windows.monotonicMs()) {
    for (const TailSlot& slot : kTailSlots)
        followText(slot);
    tellKeysInUse();
    tellsPresses_ = keys_.onHotKeyDown([self = std::weak_ptr(self_)](const HotKeyPress& press) {
        if (auto alive = self.lock())
            (*alive)->pressed(press);
    });
    // Each press comes as it is made: nothing is left for a tick to find.
    if (tellsPresses_)
        form_.setEnabled(timer_.name, false);
}

HotkeyPoller::~HotkeyPoller() {
    keys_.onHotKeyDown({});
    if (fetch_)
        clipboard_.onPasteFetched({});
    for (const TailSlot& slot : kTailSlots)
        if (taken_[slot.number - 1])
            keys_.takeKey(slot.hotkey, false);
}

void HotkeyPoller::textChanged(std::string_view control) {
    for (const TailSlot& slot : kTailSlots)
        if (slot.text == control) {
            followText(slot);
            tellKeysInUse();
        }
}

void HotkeyPoller::tellKeysInUse() {
    std::vector<HotKey> keys;
    for (const TailSlot& slot : kTailSlots)
        if (!form_.text(slot.text).empty())
            keys.push_back(slot.hotkey);
    if (std::exchange(keysInUseTold_, true) && keys == keysInUse_)
        return;
    keysInUse_ = keys;
    keys_.keysInUse(keys);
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
        keys_.takeKey(slot.hotkey, false);
        taken = false;
        return;
    }
    // Refused: the key is only watched, as the other keys are; the next change of
    // the text tries again.
    taken = keys_.takeKey(slot.hotkey, true);
    if (!taken && !std::exchange(refusalNoted_, true)) {
        shell_.note(nameOf(slot) +
                    " cannot be taken from other programs (another program has it): it is "
                    "watched only, and a program with a menu may open its menu on it");
        // What the user sees change: a menu may open on the key.
        shell_.notice(nameOf(slot) + " 键已被另一个程序占用。本程序仍会在按下 " + nameOf(slot) +
                          " 时粘贴第三格的小尾巴，但正在用的程序也会收到这个键，"
                          "可能会先打开它的菜单；松开 " +
                          nameOf(slot) + " 后才粘贴。",
                      kAppTitle);
    }
}

void HotkeyPoller::pressed(const HotKeyPress& press) {
    const TailSlot* slot = slotOfHotKey(press.key);
    // With a modifier the key is the application's chord (Shift+F10 opens a context
    // menu): a paste would also add the user's modifier to the injected Ctrl+V.
    if (!slot || press.withModifier)
        return;
    // The read also clears the key's "pressed since" state: no tick pastes it again.
    const bool down = (keys_.keyState(press.key) & kKeyDown) != 0;
    if (press.ageMs > kLateMs && !down) {
        shell_.note(nameOf(*slot) + " was pressed " + std::to_string(press.ageMs) +
                    " ms before the program heard of it and let go since: not pasted");
        return;
    }
    const std::size_t i = static_cast<std::size_t>(slot->number - 1);
    const unsigned generation = ++presses_[i];
    queue_.push_back({slot, press.window});
    serveSoon();
    // Held, the key pastes again each interval from its press, into the same window.
    const auto untilNext = static_cast<int>(interval_ - press.ageMs % interval_);
    windows_.singleShot(untilNext,
                        [self = std::weak_ptr(self_), i, generation, window = press.window] {
                            if (auto alive = self.lock())
                                (*alive)->repeat(i, generation, window);
                        });
}

void HotkeyPoller::repeat(std::size_t i, unsigned generation, WindowId window) {
    const TailSlot& slot = kTailSlots[i];
    if (generation != presses_[i] || !(keys_.keyState(slot.hotkey) & kKeyDown))
        return; // pressed anew since, or let go
    // A paste of the key still waiting is enough: a slow target gets no backlog.
    if (std::none_of(queue_.begin(), queue_.end(),
                     [&](const Paste& paste) { return paste.slot == &slot; })) {
        queue_.push_back({&slot, window});
        serveSoon();
    }
    windows_.singleShot(interval_, [self = std::weak_ptr(self_), i, generation, window] {
        if (auto alive = self.lock())
            (*alive)->repeat(i, generation, window);
    });
}

void HotkeyPoller::serveSoon() {
    // Served from the event loop, not from inside the desktop call that told of the
    // press, once for the keys of a chord, which go down a few milliseconds apart.
    if (std::exchange(serveDue_, true))
        return;
    windows_.singleShot(kChordMs, [self = std::weak_ptr(self_)] {
        if (auto alive = self.lock()) {
            (*alive)->serveDue_ = false;
            (*alive)->serveQueue();
        }
    });
}

void HotkeyPoller::tick() {
    if (tellsPresses_)
        return;
    const long long now = windows_.monotonicMs();
    late_ = late_ || now - lastTick_ > kLateMs;
    lastTick_ = now;
    // While an earlier paste waits the keys are left unread: the desktop keeps
    // their "pressed since" state for the next tick.
    if (waiting())
        return;
    for (const TailSlot& slot : kTailSlots) {
        // Read also when late, so that a stale press is not seen again.
        const std::uint16_t state = keys_.keyState(slot.hotkey);
        if (state != 0 && (!late_ || (state & kKeyDown)))
            queue_.push_back({&slot, 0});
    }
    late_ = false;
    serveQueue();
}

void HotkeyPoller::serveQueue() {
    while (!retrying_ && !takingIn_ && !queue_.empty()) {
        // Asked first: the desktop reads the presses it has not told of yet meanwhile,
        // and keys pressed together go in slot order.
        const WindowId focus = keys_.focusedWindow();
        const auto first =
            std::min_element(queue_.begin(), queue_.end(), [](const Paste& a, const Paste& b) {
                return a.slot->number < b.slot->number;
            });
        Paste paste = *first;
        queue_.erase(first);
        const TailSlot& slot = *paste.slot;
        std::string text = form_.text(slot.text);
        if (text.empty())
            continue;
        // Never into a window the key was not pressed in: the user has moved on.
        if (paste.window != 0 && focus != paste.window) {
            shell_.note(nameOf(slot) +
                        ": another window has the focus than the one it was pressed in: "
                        "not pasted");
            continue;
        }
        // Another program has the key: its grab, active while the key is down, would
        // take the Ctrl+V too. The paste goes once the key is up.
        if (slot.takesKey && !taken_[i(slot)] && (keys_.keyState(slot.hotkey) & kKeyDown)) {
            retryLater(paste, kKeyUpCheckMs);
            return;
        }
        // The last paste may not have read the clipboard yet: another text waits for
        // it (the same text, a key held, need not), and everything waits for the
        // reply that paste posts.
        if (fetch_ && (fetch_->posting || fetch_->text != text)) {
            queue_.push_front(paste);
            return; // fetched() goes on
        }
        const ClipboardSet set = clipboard_.setClipboardText(text);
        if (set == ClipboardSet::Busy) {
            const long long now = windows_.monotonicMs();
            if (paste.busySince < 0)
                paste.busySince = now;
            if (now - paste.busySince < kBusyClipboardWaitMs) {
                retryLater(paste, kBusyClipboardRetryMs);
                return;
            }
            tellClipboardBusy(clipboard_, shell_, nameOf(slot) + " not pasted",
                              "这次按键没有粘贴，请稍后再按一次。");
        }
        // Never paste what the clipboard held before.
        if (set != ClipboardSet::Done)
            continue;
        // Armed before Ctrl+V, so that a quick read is not missed.
        expectFetch(std::move(text), form_.value(slot.check) == 1, focus);
        if (!injection_.sendChord(Chord::CtrlV)) {
            cancelFetch();
            shell_.note(nameOf(slot) + ": the focused window runs with higher rights than "
                                       "the program, which cannot send it keys: the text is "
                                       "on the clipboard, not pasted");
            shell_.notice(kAboveNotice, kAppTitle);
        }
    }
}

void HotkeyPoller::retryLater(Paste paste, int ms) {
    queue_.push_front(paste);
    retrying_ = true;
    later(ms, [this] {
        retrying_ = false;
        serveQueue();
    });
}

void HotkeyPoller::expectFetch(std::string text, bool posting, WindowId window) {
    fetch_ = Fetch{std::move(text), posting, window};
    auto done = [self = std::weak_ptr(self_), generation = ++fetchGeneration_] {
        if (auto alive = self.lock())
            (*alive)->fetched(generation);
    };
    // Where the desktop cannot see the read, only the whole bound is sound before
    // another text replaces this one; Ctrl+Enter goes after a target's usual time.
    const bool seen = clipboard_.onPasteFetched(done);
    windows_.singleShot(seen || !posting ? kFetchWaitMs : kPostWithoutFetchMs, std::move(done));
}

void HotkeyPoller::cancelFetch() {
    ++fetchGeneration_; // the wait's ends, the fetch or the bound, come to nothing
    clipboard_.onPasteFetched({});
    fetch_.reset();
}

void HotkeyPoller::fetched(unsigned generation) {
    if (!fetch_ || generation != fetchGeneration_)
        return;
    const Fetch done = std::move(*fetch_);
    cancelFetch();
    if (!done.posting) {
        serveQueue();
        return;
    }
    // A rich editor takes the text in a step after the paste: Ctrl+Enter after it.
    takingIn_ = true;
    later(kTakeInMs, [this, window = done.window] {
        takingIn_ = false;
        if (keys_.focusedWindow() == window)
            injection_.sendChord(Chord::CtrlEnter);
        else
            shell_.note("another window has the focus than the one the text was pasted "
                        "into: the reply is not posted");
        serveQueue();
    });
}

void HotkeyPoller::later(int ms, std::function<void()> then) {
    windows_.singleShot(ms, [self = std::weak_ptr(self_), then = std::move(then)] {
        if (self.lock())
            then();
    });
}

} // namespace tail
