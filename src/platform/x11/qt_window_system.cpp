#include "platform/x11/qt_window_system.h"

#include "platform/x11/qt_browser_proxy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace tail {

QtWindowSystem::QtWindowSystem(std::string_view appTitle)
    : appTitle_(appTitle), report_([](const std::string& caption, const std::string& text) {
          QMessageBox::critical(nullptr, QString::fromStdString(caption),
                                QString::fromStdString(text));
      }) {}

QtWindowSystem::~QtWindowSystem() = default;

void QtWindowSystem::prepareApplication() {
    // Hidden in the tray the main window is still loaded: the program ends when
    // its last loaded window has been closed, which the window system tracks.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("xinglu-tail"));
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/assets/icon-%1.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
}

Window& QtWindowSystem::build(const WindowDef& def, WindowHandler& handler) {
    const bool hasBrowser = std::any_of(def.controls.begin(), def.controls.end(),
                                        [](auto& c) { return c.kind == ControlKind::Browser; });
    if (hasBrowser && !browserMaker_) {
        // The browser's libraries stay out of this program: the window runs in
        // the helper, which builds it from the same definition.
        proxies_.push_back(std::make_unique<BrowserProxyWindow>(*this, def, handler, helperPath()));
        return *proxies_.back();
    }
    windows_.push_back(std::make_unique<QtWindow>(*this, def, handler));
    return *windows_.back();
}

std::string QtWindowSystem::helperPath() const {
    if (!helperPath_.empty())
        return helperPath_;
    // Beside the program itself, never through PATH.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return (self.canonicalFilePath().isEmpty() ? QCoreApplication::applicationDirPath()
                                               : QFileInfo(self.canonicalFilePath()).absolutePath())
               .toStdString() +
           "/xinglu-tail-web";
}

void QtWindowSystem::showFailure(std::string_view what, const std::string& message) {
    std::fprintf(stderr, "xinglu-tail: %.*s\n", static_cast<int>(what.size()), what.data());
    report_(appTitle_, message);
}

long long QtWindowSystem::monotonicMs() const {
    return QDeadlineTimer::current().deadline();
}

void QtWindowSystem::singleShot(int ms, std::function<void()> fn) {
    // A program that is ending runs none: its loop may still turn once before the
    // exit takes effect.
    QTimer::singleShot(ms, &later_, [this, fn = std::move(fn)] { runHandler(fn); });
}

void QtWindowSystem::quit(int code) {
    // Deferred: an exit asked for before the event loop runs would be lost.
    QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

QtWindow* QtWindowSystem::find(std::string_view name) const {
    for (auto& w : windows_)
        if (w->def().name == name)
            return w.get();
    return nullptr;
}

void QtWindowSystem::closeAll() {
    std::vector<Window*> open;
    for (auto& w : windows_)
        open.push_back(w.get());
    for (auto& w : proxies_)
        open.push_back(w.get());
    for (Window* w : open)
        w->close();
}

void QtWindowSystem::unloaded(QtWindow* window) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [window](auto& w) { return w.get() == window; });
    if (it == windows_.end())
        return;
    // The window may be inside one of its own handlers: destroy it later.
    QtWindow* owned = it->release();
    windows_.erase(it);
    QTimer::singleShot(0, QCoreApplication::instance(), [owned] { delete owned; });
}

void QtWindowSystem::unloaded(BrowserProxyWindow* window) {
    auto it = std::find_if(proxies_.begin(), proxies_.end(),
                           [window](auto& w) { return w.get() == window; });
    if (it == proxies_.end())
        return;
    BrowserProxyWindow* owned = it->release();
    proxies_.erase(it);
    QTimer::singleShot(0, QCoreApplication::instance(), [owned] { delete owned; });
}

} // namespace tail
