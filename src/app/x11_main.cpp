// The Linux program: Qt Widgets for the windows, as X windows (through XWayland on a
// Wayland desktop); Xlib for the keys on X11, the desktop portals on Wayland.
#include "forms/program.h"
#include "platform/portal/wayland_desktop.h"
#include "platform/x11/qt_window_system.h"
#include "platform/x11/session_end.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_keyboard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmapCache>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

bool inWaylandSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (wayland && *wayland) || (session && std::string_view(session) == "wayland");
}

// Runs the program on `desktop` until it quits.
template <class Parts> int run(QApplication& app, Parts& desktop) {
    tail::QtWindowSystem windows(tail::kAppTitle);
    tail::Program program(desktop, windows);
    tail::SessionEnd sessionEnd({
        .closeAll = [&windows] { windows.closeAll(); },
        .save = [&program] { return tail::saveProblemsMessage(program.form1().saveFiles()); },
        .tell = [&desktop](
                    const std::string& text) { desktop.shell.messageBox(text, tail::kAppTitle); },
    });
    // Without a session manager the X server going away is the session's end.
    tail::X11Keyboard::onDisplayLost(&tail::SessionEnd::displayLost);
    program.start();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // The windows are X windows; under Wayland the program runs through XWayland.
    const bool wayland = inWaylandSession();
    if (wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Opened before Qt, which would abort without a display.
    tail::X11Keyboard keyboard;
    if (keyboard.fd() < 0) {
        std::fprintf(stderr, "xinglu-tail: cannot connect to an X display (DISPLAY=%s).\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 2;
    }

    // Qt's own event loop rather than glib's: the program idles in the tray with
    // one timer and a few sockets, and glib's prepare, check and dispatch cost about
    // a tenth of each idle wake-up's instructions. Chosen when the application is
    // made, and cleared afterwards so that the programs it starts get the user's
    // environment. A user's own QT_NO_GLIB is kept as it is.
    const bool chooseLoop = !qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (chooseLoop)
        qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    if (chooseLoop)
        qunsetenv("QT_NO_GLIB");
    tail::QtWindowSystem::prepareApplication();
    // Qt's pixmap cache only saves painting the same things again, which a program
    // that waits in the tray hardly does; while it holds anything, its own timer
    // wakes the program every 30 seconds to trim it.
    QPixmapCache::setCacheLimit(0);

    if (!keyboard.ok()) {
        QMessageBox::critical(nullptr, QString::fromUtf8(tail::kAppTitle.data()),
                              QString::fromStdString(keyboard.error()));
        return 1;
    }
    // The portals name the program by its desktop entry; so do its windows.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tail::kDesktopEntryId));
    if (wayland) {
        tail::WaylandDesktop desktop(keyboard);
        return run(app, desktop);
    }
    tail::X11Desktop desktop(keyboard);
    return run(app, desktop);
}
