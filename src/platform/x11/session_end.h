#pragma once
// The end of the user's session on X11, and a session manager's save request.
// A stop asked for (SIGTERM, SIGHUP, SIGINT) or the manager's die request closes
// every window, whose unload saves as a close by the user would, and closes the
// message boxes that were up, which no one is left to answer. The manager's
// save request only saves: the log-out may yet be cancelled. The X server going
// away, after which no window can be closed or shown, saves what the windows hold
// in memory and ends the program.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <string>

namespace tail {

class SessionEnd : public QObject {
  public:
    struct Actions {
        // Unloads every window, each saving as at a close; the program then ends.
        std::function<void()> closeAll;
        // Writes the loaded window's files now, with no message and no X call; what
        // to tell of the files that could not be written, "" when all were. Nothing
        // once the window has been unloaded.
        std::function<std::string()> save;
        // Shows a message box.
        std::function<void(const std::string&)> tell;
    };

    // Made once, after the QApplication: it takes over Qt's session manager signals
    // and the signals' handlers.
    explicit SessionEnd(Actions actions);
    ~SessionEnd() override;

    // The session manager asks for the user's data to be saved: the files are
    // written and the program keeps running. A problem is shown in a message box
    // when `mayInteract()` (asked only then) says the manager allows one, else it
    // goes to stderr.
    void commitData(const std::function<bool()>& mayInteract);
    // The display is gone: saves from memory, problems to stderr. The exit code:
    // 0 when every file was written, 1 otherwise.
    int saveWithoutDisplay();
    // For Xlib's I/O error handler: saves as above and ends the program. Makes no
    // X call and never returns.
    [[noreturn]] static void displayLost();

  private:
    void end();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Actions actions_;
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};

} // namespace tail
