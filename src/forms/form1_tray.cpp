// The main window's tray: minimising hides it behind an icon; a double click on
// the icon (on a desktop that reports no clicks, its activation) or the menu's
// first entry brings it back, the second entry ends the program.
#include "forms/form1.h"
#include "forms/form1_def.h"
#include "platform/desktop.h"

namespace tail {

void Form1::onResize() {
    // Saved before the state is looked at: a minimise saves where the minimised
    // window reports itself, and a restore overwrites that at once.
    const TwipsPoint at = window_->position();
    SavedTop = at.top;
    SavedLeft = at.left;
    if (window_->state() == WindowState::Minimised)
        WindowStyle();
}

void Form1::WindowStyle() {
    if (window_->addTrayIcon(kTrayTip))
        window_->hide();
}

void Form1::onTrayIcon(TrayMouse event) {
    // Only these act: a pointer passing over the icon or a single click does not.
    // A status notifier host reports every click as an activation, never a double
    // click: there the activation is the way back.
    if (event == TrayMouse::LeftDoubleClick || event == TrayMouse::Activate)
        restoreByDoubleClick();
    else if (event == TrayMouse::RightUp)
        window_->popupMenu("F00");
}

void Form1::restoreByDoubleClick() {
    window_->restore(); // a restore from minimised saves the position again
    window_->move({SavedLeft, SavedTop});
    window_->setFocus(kForm1.name);
}

void Form1::openFromTray() {
    window_->restore();
    window_->move({SavedLeft, SavedTop});
    window_->removeTrayIcon();
}

void Form1::exitFromTray() {
    // The run's edits are kept, as at a close; then the program ends at once.
    closing_ = true; // for good: no start that knocks meanwhile is answered
    tellSaveProblems(saveFiles());
    window_->removeTrayIcon();
    windows_.exit(0);
}

void Form1::comeForward(const std::function<void()>& cameForward) {
    if (closing_) {
        startsWaiting_.push_back(cameForward);
        return;
    }
    if (!window_ && !dataFolder_.empty()) {
        // Closed, with the help or signature window still open. A tail file that
        // cannot be read now ends the program with its message, as at the start.
        if (show(dataFolder_))
            window_->setFocus(kForm1.name);
    } else if (window_ && !loadProblem_) {
        if (window_->state() == WindowState::Normal)
            window_->restore();
        else
            openFromTray();
        window_->setFocus(kForm1.name);
    }
    cameForward();
}

} // namespace tail
