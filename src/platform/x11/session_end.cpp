#include "platform/x11/session_end.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace tail {

namespace {

// A signal handler may do next to nothing: it writes one byte, and the UI
// thread reads it through a socket notifier.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// The one SessionEnd, for the handlers that Xlib and exit() call.
SessionEnd* current = nullptr;

bool displayBroken() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c && xcb_connection_has_error(c) != 0;
}

// Qt's xcb platform ends the program with exit(1) when it finds its connection
// broken, before any Xlib handler hears of it: the files are saved on that way out.
void atExit() {
    if (current && displayBroken())
        ::_exit(current->saveWithoutDisplay());
}

} // namespace

SessionEnd::SessionEnd(Actions actions) : actions_(std::move(actions)) {
    current = this;
    static const bool hooked = std::atexit(atExit) == 0;
    (void)hooked;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) == 0) {
        notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            end();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
    }
    // Before the log-out, or to save the session: save, and keep running.
    connect(
        qGuiApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            commitData([&manager] { return manager.allowsInteraction(); });
            manager.release();
        },
        Qt::DirectConnection);
    // The manager's die request arrives as a Quit event.
    qGuiApp->installEventFilter(this);
}

SessionEnd::~SessionEnd() {
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    for (int& fd : signalPipe)
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    if (current == this)
        current = nullptr;
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::Quit)
        end();
    return false;
}

void SessionEnd::end() {
    if (std::exchange(ended_, true))
        return;
    actions_.closeAll();
    // No one answers a message at the session's end. A box that was up when it came
    // (the message that the start failed, over a program with nothing to save) is
    // closed as its only button would close it: what waited for it goes on to the end.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            box->done(QMessageBox::Ok);
}

void SessionEnd::commitData(const std::function<bool()>& mayInteract) {
    const std::string message = actions_.save();
    if (message.empty())
        return;
    if (mayInteract())
        actions_.tell(message);
    else
        std::fprintf(stderr, "xinglu-tail: %s\n", message.c_str());
}

int SessionEnd::saveWithoutDisplay() {
    const std::string message = actions_.save();
    if (message.empty())
        return 0;
    std::fprintf(stderr, "xinglu-tail: %s\n", message.c_str());
    return 1;
}

void SessionEnd::displayLost() {
    ::_exit(current ? current->saveWithoutDisplay() : 1);
}

} // namespace tail
