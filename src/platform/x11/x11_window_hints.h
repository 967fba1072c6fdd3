#pragma once
// Window manager hints that Qt has no call for.
class QWidget;

namespace tail {

// Asks the window manager to show no taskbar entry for the top-level widget. Call
// before each show: the property goes with the X window, and a hidden window may
// be given a new one.
void skipTaskbar(QWidget& window);

} // namespace tail
