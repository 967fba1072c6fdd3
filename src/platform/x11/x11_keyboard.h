#pragma once
// Global key state and key injection on X11, through a private Xlib connection.
// Xlib's headers stay in the .cpp: their macros clash with Qt.
#include "platform/injection.h"
#include "platform/keys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tail {

class X11Keyboard {
  public:
    // Opens its own connection to the display; check ok() afterwards.
    X11Keyboard();
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool ok() const;
    // Why the keyboard cannot be watched, when !ok().
    const std::string& error() const;
    // The connection's socket, for a notifier that calls drain().
    int fd() const;

    // Reads the events queued so far. Cheap when nothing is queued.
    void drain();
    // The key-state word: 0x8000 while down, 0x0001 when pressed since the previous query.
    std::uint16_t keyState(HotKey key);
    // `pressed` runs once for each press of a hotkey (not for its repeats), from
    // whichever call reads the press off the connection (drain, send, take,
    // focusWindow, activeWindow), once keyState reports it.
    void onKeyDown(std::function<void(const HotKeyPress&)> pressed);
    // Presses and releases the chord through XTest. Returns at once.
    void send(Chord chord);
    // Grabs the key on the root window (take) or lets it go, for plain presses with
    // any of the keyboard map's lock modifiers on (CapsLock, NumLock, ScrollLock...),
    // again whenever the map changes. False when another client has grabbed it.
    bool take(HotKey key, bool take);
    // The window that has the keyboard focus; 0 when no window has it.
    std::uint32_t focusWindow();
    // The top-level window that has the focus, as the window manager says
    // (_NET_ACTIVE_WINDOW), or the focus window where no window manager says.
    std::uint32_t activeWindow();
    // Requests sent on this connection so far, for the benchmarks.
    unsigned long requestsSent() const;

    // Xlib ends the program with exit(1) when a connection to the display breaks,
    // on this program's connection or Qt's; `handler` runs instead. It must make no
    // X call and never return. Set once the QApplication exists: Qt sets its own.
    static void onDisplayLost(void (*handler)());

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tail
