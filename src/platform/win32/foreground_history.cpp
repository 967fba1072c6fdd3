#include "platform/win32/foreground_history.h"

namespace tail {

namespace {

ForegroundHistory* following = nullptr;
// A few seconds of changes are enough: a press read later than that pastes only while
// its key is still held, into the window that has the focus then.
constexpr std::size_t kKept = 32;

} // namespace

ForegroundHistory::ForegroundHistory() {
    changes_.emplace_back(GetTickCount(), GetForegroundWindow());
    // Out of context: the events come through this thread's message loop, stamped
    // with the moment of the change.
    hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, onForeground,
                            0, 0, WINEVENT_OUTOFCONTEXT);
    if (hook_)
        following = this;
}

ForegroundHistory::~ForegroundHistory() {
    if (hook_)
        UnhookWinEvent(hook_);
    if (following == this)
        following = nullptr;
}

void CALLBACK ForegroundHistory::onForeground(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD,
                                              DWORD time) {
    if (!following)
        return;
    auto& changes = following->changes_;
    changes.emplace_back(time, window);
    if (changes.size() > kKept)
        changes.pop_front();
}

HWND ForegroundHistory::at(DWORD time) const {
    // Without the events only the window of the moment is known.
    if (!hook_)
        return GetForegroundWindow();
    // The last change made at or before `time`; the tick count wraps, so "before" is a
    // signed difference.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        if (static_cast<LONG>(time - it->first) >= 0)
            return it->second;
    return changes_.front().second;
}

} // namespace tail
