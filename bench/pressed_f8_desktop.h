// For the poller benchmarks: the real desktop, but F8 is pressed on request: press()
// tells the program as the desktop tells of a press, and with `tells` false (a desktop
// that cannot tell of presses, read at each tick) F8 reads as tapped while `pressed`
// is set. The moment Ctrl+V is injected is kept. Message boxes and web pages are
// swallowed, so that a run needs no one at the screen.
#pragma once

#include "platform/desktop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tail::bench {

class PressedF8Desktop : public Desktop {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PressedF8Desktop(Desktop& real) : real_(real) {}

    bool tells = true;
    bool pressed = true;
    Clock::time_point pasted;

    void press() {
        if (pressed_)
            pressed_({HotKey::F8, 0, 0, false}); // its window not known: any will do
    }

    std::uint16_t keyState(HotKey key) override {
        // The real look-up is made all the same: its cost is part of a tick.
        const std::uint16_t word = real_.keyState(key);
        return pressed && key == HotKey::F8 ? 0x0001 : word;
    }
    bool onHotKeyDown(std::function<void(const HotKeyPress&)> f) override {
        pressed_ = std::move(f);
        return tells;
    }
    WindowId focusedWindow() override { return real_.focusedWindow(); }
    ClipboardSet setClipboardText(std::string_view t) override { return real_.setClipboardText(t); }
    std::unique_ptr<ClipboardRead> readClipboardText(std::uintmax_t most,
                                                     ClipboardReader done) override {
        return real_.readClipboardText(most, std::move(done));
    }
    std::string clipboardHolder() override { return real_.clipboardHolder(); }
    bool sendChord(Chord c) override {
        const bool sent = real_.sendChord(c);
        if (c == Chord::CtrlV)
            pasted = Clock::now();
        return sent;
    }
    bool onPasteFetched(std::function<void()> f) override {
        return real_.onPasteFetched(std::move(f));
    }
    bool takeKey(HotKey key, bool take) override { return real_.takeKey(key, take); }
    void openUrl(const WebAddress&) override {}
    void messageBox(std::string_view, std::string_view) override {}
    std::optional<std::string> programFolder() override { return real_.programFolder(); }
    std::optional<std::string> userDataHome() override { return real_.userDataHome(); }
    std::unique_ptr<SkinLibrary> loadSkinLibrary(std::string_view path, std::string& why) override {
        return real_.loadSkinLibrary(path, why);
    }
    void note(std::string_view text) override { real_.note(text); }
    bool claimDataFolder(std::string_view folder, AnotherStart another) override {
        return real_.claimDataFolder(folder, std::move(another));
    }

  protected:
    void showNotice(std::string_view, std::string_view) override {}

  private:
    Desktop& real_;
    std::function<void(const HotKeyPress&)> pressed_;
};

} // namespace tail::bench
