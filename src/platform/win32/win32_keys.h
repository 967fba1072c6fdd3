#pragma once
// The keys on Windows: the key state with a Raw Input latch, presses told from Raw
// Input, and keys taken as registered hot keys.
#include "platform/keys.h"
#include "platform/win32/message_window.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>
#include <windows.h>

namespace tail {

class Win32Keys : public Keys {
  public:
    explicit Win32Keys(HINSTANCE instance);

    std::uint16_t keyState(HotKey key) override;
    // Raw Input tells of presses; without it only keyState sees them.
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) override {
        pressed_ = std::move(pressed);
        return rawInput_;
    }
    // The foreground window: the one the keyboard's input goes to.
    WindowId focusedWindow() override;
    // A registered hot key: the focused program no longer gets the key, and
    // WM_HOTKEY latches its presses for keyState beside Raw Input.
    bool takeKey(HotKey key, bool take) override;

    // True when Raw Input was registered; without it only GetAsyncKeyState counts.
    bool rawInput() const { return rawInput_; }

  private:
    std::optional<LRESULT> handle(UINT msg, WPARAM wp, LPARAM lp);
    void readRawKey(HRAWINPUT input);
    void hotKeyMessage(std::size_t slot);
    // Tells of a press of the slot's key, unless it is a held key's repeat.
    void keyWentDown(std::size_t slot, bool withModifier);
    bool chordKeyHeld(DWORD at);

    bool rawInput_ = false;
    std::array<bool, 3> latched_{};
    std::array<bool, 3> down_{};       // as Raw Input (or a taken key's message) last told
    std::array<DWORD, 3> lastKeyAt_{}; // its last press or release
    // Shift, Ctrl, Alt and the logo keys down as Raw Input last told, by scan code
    // (0x100 added for an E0 one): left and right apart, so that letting one go leaves
    // the other down. With the time of their press: a release may never be told.
    struct ChordKey {
        unsigned code;
        UINT vk;
        DWORD downAt;
    };
    std::vector<ChordKey> chordKeysDown_;
    std::function<void(const HotKeyPress&)> pressed_;
    std::array<bool, 3> taken_{}; // registered as hot keys
    // Receives Raw Input and the taken keys' messages; last, so that it goes first.
    win32::MessageWindow window_;
};

} // namespace tail
