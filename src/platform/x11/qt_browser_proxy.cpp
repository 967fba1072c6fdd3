#include "platform/x11/qt_browser_proxy.h"

#include "platform/x11/qt_window_system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

namespace tail {

namespace {

// How long a closed helper may take to end before it is killed.
constexpr int kHelperEndMs = 5000;

QByteArray bytes(std::string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

WindowState stateNamed(const QByteArray& name) {
    if (name == "minimised")
        return WindowState::Minimised;
    if (name == "hidden")
        return WindowState::Hidden;
    return WindowState::Normal;
}

// Lets a helper that was told to close end by itself, then reaps it; one that
// does not end in time is killed.
void letEnd(QProcess* helper) {
    QObject::disconnect(helper, nullptr, nullptr, nullptr);
    helper->closeWriteChannel(); // the helper ends when its input does
    if (helper->state() == QProcess::NotRunning) {
        helper->deleteLater();
        return;
    }
    QObject::connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
    QTimer::singleShot(kHelperEndMs, helper, [helper] { helper->kill(); });
}

} // namespace

BrowserProxyWindow::BrowserProxyWindow(QtWindowSystem& system, const WindowDef& def,
                                       WindowHandler& handler, const std::string& helper)
    : Window(system, def, handler), system_(system) {
    const QString program = QString::fromStdString(helper);
    if (!QFileInfo(program).isExecutable())
        throw std::runtime_error("the browser helper " + helper + " is missing");
    // Owned by the application, so that it is reaped even after this window is gone.
    helper_ = new QProcess(QCoreApplication::instance());
    helper_->setProgram(program);
    helper_->setArguments({QString::fromUtf8(bytes(def.name))});
    // The browser's own messages may name the page, whose address carries the
    // user's token: none of them reaches this program's error output.
    helper_->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(helper_, &QProcess::readyReadStandardOutput, helper_, [this] { received(); });
    QObject::connect(helper_, &QProcess::finished, helper_,
                     [this](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::CrashExit)
                             helperEnded("crashed", "意外退出");
                         else if (code != 0)
                             helperEnded("failed", "出错退出（代码 " + std::to_string(code) + "）");
                         else
                             helperEnded(nullptr, {});
                     });
    QObject::connect(helper_, &QProcess::errorOccurred, helper_, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            helperEnded("could not start", "无法启动");
    });
    helper_->start(QIODevice::ReadWrite);
}

BrowserProxyWindow::~BrowserProxyWindow() {
    if (helper_)
        letEnd(helper_);
}

void BrowserProxyWindow::unreachable() {
    throw std::logic_error("a window with a browser has its controls in the helper");
}

void BrowserProxyWindow::focusWindow() {
    send("focus");
}

void BrowserProxyWindow::showWindow(bool) {
    if (state_ == WindowState::Hidden)
        state_ = WindowState::Normal; // until the helper says otherwise
    send("show");
}

void BrowserProxyWindow::hideWindow() {
    state_ = WindowState::Hidden;
    send("hide");
}

void BrowserProxyWindow::minimiseWindow() {
    send("minimise");
}

void BrowserProxyWindow::restoreWindow() {
    state_ = WindowState::Normal;
    send("restore");
}

void BrowserProxyWindow::moveWindow(TwipsPoint to) {
    send("move " + QByteArray::number(to.left) + ' ' + QByteArray::number(to.top));
}

void BrowserProxyWindow::navigateBrowser(const ControlDef& browser, std::string_view url) {
    // One line per command: an address never holds a line break, but a given
    // one must not become a command of its own.
    QByteArray address = bytes(url);
    address.replace('\n', "%0A").replace('\r', "%0D");
    send("navigate " + bytes(browser.name) + ' ' + address);
}

void BrowserProxyWindow::send(const QByteArray& line) {
    if (helper_)
        helper_->write(line + '\n');
}

void BrowserProxyWindow::received() {
    partial_ += helper_->readAllStandardOutput();
    qsizetype end;
    while (!closed() && (end = partial_.indexOf('\n')) >= 0) {
        const QByteArray line = partial_.left(end);
        partial_.remove(0, end + 1);
        report(line);
    }
}

void BrowserProxyWindow::report(const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    if (words[0] == "click" && words.size() == 2) {
        if (const ControlDef* c = def().find(words[1].toStdString()))
            clicked(*c);
    } else if (words[0] == "state" && words.size() == 4) {
        state_ = stateNamed(words[1]);
        position_ = {words[2].toInt(), words[3].toInt()};
        stateMaybeChanged();
    } else if (words[0] == "closed") {
        helperClosed_ = true;
        close();
    }
}

void BrowserProxyWindow::helperEnded(const char* why, const std::string& toldWhy) {
    if (closed() || !helper_)
        return;
    // Nothing more goes to the helper or comes from it.
    const QString name = QFileInfo(helper_->program()).fileName();
    letEnd(std::exchange(helper_, nullptr));
    if (!why) {
        close();
        return;
    }
    std::fprintf(stderr, "xinglu-tail: the browser helper for %.*s %s\n",
                 static_cast<int>(def().name.size()), def().name.data(), why);
    // The handler tells the user, and may wait for them meanwhile: the window
    // unloads only then, so that the program, if this was its last window, does not
    // end under its message. The window may be closed meanwhile.
    const std::weak_ptr<bool> alive = alive_;
    runHandler(
        [&] { handler().onBrowserEnded("网页辅助程序 " + name.toStdString() + " " + toldWhy); });
    if (!alive.expired())
        close();
}

void BrowserProxyWindow::destroyWindow() {
    if (!helperClosed_)
        send("close");
    if (QProcess* helper = std::exchange(helper_, nullptr))
        letEnd(helper);
    system_.unloaded(this);
}

} // namespace tail
