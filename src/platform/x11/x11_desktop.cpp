/*
 * Feeds the keyboard connection's events into Qt's event loop and announces each Ctrl+V to the
 * clipboard before sending it.
 */
#include "platform/x11/x11_desktop.h"

#include <utility>

namespace tail {

X11Keys::X11Keys(X11Keyboard& keyboard)
    : keyboard_(keyboard), notifier_(keyboard.fd(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_,
                     [this] { keyboard_.drain(); });
}

bool X11Keys::onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) {
    keyboard_.onKeyDown(std::move(pressed));
    // On false the handler is kept but never runs: drain() returns at once.
    return keyboard_.ok();
}

bool X11Injection::sendChord(Chord chord) {
    // Comes before send(), so the clipboard knows the target window before the paste can ask for
    // its text.
    if (chord == Chord::CtrlV)
        clipboard_.pasteSentTo(keyboard_.focusWindow());
    keyboard_.send(chord);
    return true;
}

} // namespace tail
