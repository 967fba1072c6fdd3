// For the poller benchmarks: the real desktop, but F8 is pressed on request: press()
// tells the program as the desktop tells of a press, and with `tells` false (a desktop
// that cannot tell of presses, read at each tick) F8 reads as tapped while `pressed`
// is set. The moment Ctrl+V is injected is kept. Message boxes and web pages are
// swallowed, so that a run needs no one at the screen. The real clipboard, folders,
// skin and claim serve as they are.
#pragma once

#include "platform/desktop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace tail::bench {

class PressedF8Desktop : public Keys, public Injection, public Shell {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PressedF8Desktop(Desktop real) : real_(real) {}
    // The real desktop with these keys, injection and shell.
    operator Desktop() {
        return {*this, real_.clipboard, *this, *this, real_.folders, real_.skins, real_.claim};
    }

    bool tells = true;
    bool pressed = true;
    Clock::time_point pasted;

    void press() {
        if (pressed_)
            pressed_({HotKey::F8, 0, 0, false}); // its window not known: any will do
    }

    std::uint16_t keyState(HotKey key) override {
        // The real look-up is made all the same: its cost is part of a tick.
        const std::uint16_t word = real_.keys.keyState(key);
        return pressed && key == HotKey::F8 ? 0x0001 : word;
    }
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> f) override {
        pressed_ = std::move(f);
        return tells;
    }
    WindowId focusedWindow() override { return real_.keys.focusedWindow(); }
    bool takeKey(HotKey key, bool take) override { return real_.keys.takeKey(key, take); }
    bool sendChord(Chord c) override {
        const bool sent = real_.injection.sendChord(c);
        if (c == Chord::CtrlV)
            pasted = Clock::now();
        return sent;
    }
    void openUrl(const WebAddress&) override {}
    void messageBox(std::string_view, std::string_view) override {}
    void note(std::string_view text) override { real_.shell.note(text); }

  protected:
    void showNotice(std::string_view, std::string_view) override {}

  private:
    Desktop real_;
    std::function<void(const HotKeyPress&)> pressed_;
};

} // namespace tail::bench
