#include "platform/win32/win32_keys.h"

#include <utility>

namespace tail {

namespace {

constexpr wchar_t kClassName[] = L"XingluTailKeys";

int slotIndex(UINT vk) {
    return vk >= VK_F8 && vk <= VK_F10 ? static_cast<int>(vk - VK_F8) : -1;
}

} // namespace

Win32Keys::Win32Keys(HINSTANCE instance)
    : window_(instance, kClassName,
              [this](UINT msg, WPARAM wp, LPARAM lp) { return handle(msg, wp, lp); }) {
    RAWINPUTDEVICE keyboard{};
    keyboard.usUsagePage = 0x01;        // generic desktop
    keyboard.usUsage = 0x06;            // keyboard
    keyboard.dwFlags = RIDEV_INPUTSINK; // also while other programs have the focus
    keyboard.hwndTarget = window_.hwnd();
    rawInput_ = window_.hwnd() && RegisterRawInputDevices(&keyboard, 1, sizeof keyboard);
}

std::optional<LRESULT> Win32Keys::handle(UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INPUT)
        readRawKey(reinterpret_cast<HRAWINPUT>(lp)); // DefWindowProc frees the input
    else if (msg == WM_HOTKEY) {
        if (const int i = slotIndex(HIWORD(lp)); i >= 0)
            hotKeyMessage(static_cast<std::size_t>(i));
        return 0;
    }
    return std::nullopt;
}

void Win32Keys::readRawKey(HRAWINPUT input) {
    RAWINPUT raw{};
    UINT size = sizeof raw;
    if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == UINT(-1))
        return;
    if (raw.header.dwType != RIM_TYPEKEYBOARD)
        return;
    const RAWKEYBOARD& key = raw.data.keyboard;
    const bool press = !(key.Flags & RI_KEY_BREAK);
    switch (key.VKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN: {
        const unsigned code = key.MakeCode | ((key.Flags & RI_KEY_E0) ? 0x100u : 0u);
        std::erase_if(chordKeysDown_, [code](const ChordKey& k) { return k.code == code; });
        if (press)
            chordKeysDown_.push_back({code, key.VKey, static_cast<DWORD>(GetMessageTime())});
        return;
    }
    default:
        break;
    }
    const int i = slotIndex(key.VKey);
    if (i < 0)
        return;
    const auto slot = static_cast<std::size_t>(i);
    if (!press) {
        down_[slot] = false;
        lastKeyAt_[slot] = static_cast<DWORD>(GetMessageTime());
        return;
    }
    keyWentDown(slot, chordKeyHeld(static_cast<DWORD>(GetMessageTime())));
}

void Win32Keys::hotKeyMessage(std::size_t slot) {
    // Raw Input tells of the same press, as a rule first, and of its release. A window
    // of higher rights in front keeps Raw Input from this program (User Interface
    // Privilege Isolation) while the registered key still comes: its press is told
    // from here then, once. Only the key alone is registered: no modifier is down.
    keyWentDown(slot, false);
}

void Win32Keys::keyWentDown(std::size_t slot, bool withModifier) {
    // A key held repeats its press, after at most a second and then several times a
    // second: told once. A key not heard of for longer was let go unseen (see
    // chordKeyHeld), and this is a press of its own.
    constexpr DWORD kRepeatGapMs = 1500;
    const auto at = static_cast<DWORD>(GetMessageTime());
    const bool repeat = down_[slot] && at - lastKeyAt_[slot] <= kRepeatGapMs;
    down_[slot] = true;
    lastKeyAt_[slot] = at;
    if (repeat)
        return;
    latched_[slot] = true;
    if (!pressed_)
        return;
    // The message's time is the press's, on the tick count's clock, which counts a
    // sleep of the machine too. The foreground window is read as the message is: an
    // out-of-context foreground hook would name the window of the press's moment, but
    // under Wine other programs' activations wait on a hooking program that is held
    // up, the very moment it matters.
    const DWORD age = GetTickCount() - at;
    pressed_({static_cast<HotKey>(VK_F8 + slot), static_cast<long long>(age),
              reinterpret_cast<WindowId>(GetForegroundWindow()), withModifier});
}

bool Win32Keys::chordKeyHeld(DWORD at) {
    // A modifier's release that Raw Input never told (the secure desktop of Win+L or
    // Ctrl+Alt+Del took it; under Wine, a window manager's grab) would leave every
    // later press looking modified. Still down now, or pressed a moment before: a
    // chord, even one let go by the time its message is read.
    constexpr DWORD kChordSpanMs = 1000;
    std::erase_if(chordKeysDown_, [at](const ChordKey& k) {
        return !(GetAsyncKeyState(static_cast<int>(k.vk)) & 0x8000) && at - k.downAt > kChordSpanMs;
    });
    return !chordKeysDown_.empty();
}

WindowId Win32Keys::focusedWindow() {
    return reinterpret_cast<WindowId>(GetForegroundWindow());
}

std::uint16_t Win32Keys::keyState(HotKey key) {
    const UINT vk = static_cast<UINT>(key);
    auto word = static_cast<std::uint16_t>(GetAsyncKeyState(static_cast<int>(vk)));
    // Another program that polls the keys may have taken the "pressed since"
    // bit first; the latch still knows.
    if (const int i = slotIndex(vk); i >= 0)
        if (std::exchange(latched_[static_cast<std::size_t>(i)], false))
            word |= 0x0001;
    return word;
}

bool Win32Keys::takeKey(HotKey key, bool take) {
    const UINT vk = static_cast<UINT>(key);
    const int i = slotIndex(vk);
    if (i < 0 || !window_.hwnd())
        return false;
    bool& taken = taken_[static_cast<std::size_t>(i)];
    if (taken == take)
        return true;
    // The key code is the hot key's id: ids below 0xC000 are the program's own.
    // No MOD_NOREPEAT: a held key keeps repeating, as it does for the others.
    if (take) {
        taken = RegisterHotKey(window_.hwnd(), static_cast<int>(vk), 0, vk) != 0;
        return taken;
    }
    UnregisterHotKey(window_.hwnd(), static_cast<int>(vk));
    taken = false;
    return true;
}

} // namespace tail
