#include "platform/x11/qt_window.h"

#include "platform/x11/qt_browser_proxy.h"
#include "platform/x11/qt_controls.h"
#include "platform/x11/qt_units.h"
#include "platform/x11/qt_window_system.h"
#include "platform/x11/x11_window_hints.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tail {

using qt::px;
using qt::qs;
using qt::twips;

// The top-level widget; tells its window when the user closes it.
class QtFrame : public QWidget {
  public:
    explicit QtFrame(QtWindow& owner) : owner_(owner) {}
    // Gives back the X window; the next show makes a fresh one.
    void dropNativeWindow() { destroy(); }

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        owner_.close();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Minimised or restored by the user through the window manager, or by the
        // program, which tells of its own changes once they show.
        if (event->type() == QEvent::WindowStateChange)
            owner_.stateMaybeChanged();
    }

  private:
    QtWindow& owner_;
};

QtWindow::QtWindow(QtWindowSystem& system, const WindowDef& def, WindowHandler& handler)
    : Window(system, def, handler), system_(system), frame_(new QtFrame(*this)),
      tray_([this](TrayMouse event) { trayEvent(event); }) {
    build();
}

QtWindow::~QtWindow() {
    delete frame_.data();
}

QWidget* QtWindow::frame() const {
    return frame_.data();
}

QObject* QtWindow::control(std::string_view name) const {
    const ControlDef* c = def().find(name);
    return c ? object(*c) : nullptr;
}

QWidget* QtWindow::widget(const ControlDef& c) const {
    return indexOf(c) < controls_.size() ? qobject_cast<QWidget*>(object(c)) : nullptr;
}

std::string QtWindow::controlText(const ControlDef& d) const {
    QObject* c = object(d);
    if (auto* box = dynamic_cast<TailTextBox*>(c))
        return box->tailText();
    if (auto* line = qobject_cast<QLineEdit*>(c))
        return line->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(c))
        return button->text().toStdString();
    if (auto* action = qobject_cast<QAction*>(c))
        return action->text().toStdString();
    if (auto* menu = qobject_cast<QMenu*>(c))
        return menu->title().toStdString();
    return qobject_cast<QLabel*>(c)->text().toStdString();
}

void QtWindow::setControlText(const ControlDef& d, std::string_view text) {
    QObject* c = object(d);
    if (auto* box = dynamic_cast<TailTextBox*>(c)) {
        box->setTailText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(c)) {
        line->setText(qs(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        button->setText(qs(text));
    } else if (auto* action = qobject_cast<QAction*>(c)) {
        action->setText(qs(text));
    } else if (auto* menu = qobject_cast<QMenu*>(c)) {
        menu->setTitle(qs(text));
    } else if (auto* label = qobject_cast<QLabel*>(c)) {
        label->setText(qs(text));
        if (d.autoSize)
            label->adjustSize();
    }
}

int QtWindow::checkValue(const ControlDef& d) const {
    switch (qobject_cast<QCheckBox*>(object(d))->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void QtWindow::setCheckValue(const ControlDef& d, int value) {
    auto* box = qobject_cast<QCheckBox*>(object(d));
    box->setTristate(value == 2);
    box->setCheckState(value == 1   ? Qt::Checked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
}

void QtWindow::enableControl(const ControlDef& d, bool enabled) {
    QObject* c = object(d);
    if (auto* w = qobject_cast<QWidget*>(c)) {
        w->setEnabled(enabled);
        // A disabled button would swallow the click; on the other desktops it goes
        // to what holds the control, a panel say. Lines never take the mouse.
        if (d.kind != ControlKind::Line)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    } else if (auto* action = qobject_cast<QAction*>(c)) {
        action->setEnabled(enabled);
    }
}

void QtWindow::setTextReadOnly(const ControlDef& d, bool readOnly) {
    QObject* c = object(d);
    if (auto* box = qobject_cast<QPlainTextEdit*>(c))
        box->setReadOnly(readOnly);
    else if (auto* line = qobject_cast<QLineEdit*>(c))
        line->setReadOnly(readOnly);
}

void QtWindow::focusWindow() {
    frame_->raise();
    frame_->activateWindow();
}

void QtWindow::focusControl(const ControlDef& d) {
    // Also a control the tab order skips, whose policy takes no focus from the user.
    frame_->activateWindow();
    qobject_cast<QWidget*>(object(d))->setFocus(Qt::OtherFocusReason);
}

void QtWindow::startTimer(const ControlDef& timer) {
    qobject_cast<QTimer*>(object(timer))->start();
}

void QtWindow::stopTimer(const ControlDef& timer) {
    qobject_cast<QTimer*>(object(timer))->stop();
}

void QtWindow::showWindow(bool first) {
    if (!def().taskbarButton && !frame_->isVisible())
        skipTaskbar(*frame_);
    if (first) {
        placeOnScreen();
        frame_->show();
        return;
    }
    frame_->show();
    frame_->raise();
    frame_->activateWindow();
}

void QtWindow::hideWindow() {
    frame_->hide();
    // Qt's X11 window remembers a minimise until the window manager says
    // otherwise, and a window hidden while minimised is never told: shown again,
    // it would report itself minimised and go back to the tray. So a hidden
    // window gives its X window back (and the memory behind it); the next show
    // makes a fresh one. Not at once: the hide may run inside an event of that
    // very window.
    QTimer::singleShot(0, frame_.data(), [frame = frame_] {
        if (frame && !frame->isVisible())
            frame->dropNativeWindow();
    });
}

WindowState QtWindow::windowState() const {
    if (!frame_->isVisible())
        return WindowState::Hidden;
    return frame_->isMinimized() ? WindowState::Minimised : WindowState::Normal;
}

void QtWindow::minimiseWindow() {
    // Qt tells of the new state before it shows the window; Window hears the
    // outcome once the call returns.
    frame_->showMinimized();
}

void QtWindow::restoreWindow() {
    frame_->showNormal();
    frame_->raise();
    frame_->activateWindow();
}

TwipsPoint QtWindow::windowPosition() const {
    const QPoint at = frame_->pos(); // the frame's corner, as move() takes it
    return {twips(at.x()), twips(at.y())};
}

void QtWindow::moveWindow(TwipsPoint to) {
    frame_->move(px(to.left), px(to.top));
}

void QtWindow::navigateBrowser(const ControlDef& d, std::string_view url) {
    // The browser widget's own property: this code never links the browser.
    object(d)->setProperty("url", QUrl(qs(url)));
}

void QtWindow::setHandCursor(const ControlDef& over) {
    if (QWidget* w = widget(over))
        w->setCursor(Qt::PointingHandCursor);
}

void QtWindow::usualCursor(const ControlDef& over) {
    if (QWidget* w = widget(over))
        w->unsetCursor();
}

void QtWindow::popUp(const ControlDef& d) {
    qobject_cast<QMenu*>(object(d))->popup(QCursor::pos());
}

bool QtWindow::showTrayIcon(std::string_view tip) {
    // The window's first menu is the one a status notifier host shows itself.
    auto first =
        std::find_if(def().controls.begin(), def().controls.end(), [](const ControlDef& c) {
            return c.kind == ControlKind::Menu && c.parent.empty();
        });
    QMenu* menu = first == def().controls.end() ? nullptr : qobject_cast<QMenu*>(object(*first));
    return tray_.show(qs(tip), qs(system_.appTitle_), menu);
}

void QtWindow::hideTrayIcon() {
    tray_.remove();
}

void QtWindow::destroyWindow() {
    tray_.remove();
    frame_->hide();
    system_.unloaded(this);
}

} // namespace tail
