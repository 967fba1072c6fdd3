#include "platform/x11/qt_tray_icon.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace tail {

RightButtonOnRelease::RightButtonOnRelease(std::function<void(TrayMouse)> report)
    : report_(std::move(report)) {}

bool RightButtonOnRelease::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton ||
        watched->objectName() != QLatin1String(kEmbeddedIconName))
        return false;
    // The report may remove the icon and its widget: nothing of them is used after.
    report_(type == QEvent::MouseButtonRelease ? TrayMouse::RightUp : TrayMouse::RightDown);
    return true;
}

QtTrayIcon::QtTrayIcon(std::function<void(TrayMouse)> report)
    : report_(std::move(report)), filter_(report_) {}

QtTrayIcon::~QtTrayIcon() {
    remove();
}

TrayMouse QtTrayIcon::mouseOf(QSystemTrayIcon::ActivationReason reason, bool embedded) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return TrayMouse::LeftDoubleClick;
    case QSystemTrayIcon::Trigger:
        // A status notifier host tells of no button: each click is an activation.
        return embedded ? TrayMouse::LeftUp : TrayMouse::Activate;
    case QSystemTrayIcon::Context: // a status notifier host's menu request
        return TrayMouse::RightUp;
    default:
        return TrayMouse::Other;
    }
}

bool QtTrayIcon::embedded() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* w) {
        return w->objectName() == QLatin1String(kEmbeddedIconName);
    });
}

bool QtTrayIcon::show(const QString& tip, const QString& name, QMenu* menu) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    icon_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    // Given before the icon shows: a status notifier host reads them when the icon
    // registers. Qt's XEmbed widget would pop the menu up on the right button's
    // press, which the filter takes: there the handler pops up its own.
    if (menu) {
        menu_ = std::make_unique<QMenu>();
        menu_->addActions(menu->actions()); // the same actions: they click the same entries
        icon_->setContextMenu(menu_.get());
    }
    icon_->setToolTip(name);
    QObject::connect(
        icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
        [this](QSystemTrayIcon::ActivationReason reason) { report_(mouseOf(reason, embedded())); });
    icon_->show();
    // Docked through XEmbed, the icon is a top-level widget of Qt's own, made
    // anew when the tray host restarts; through a status notifier host (D-Bus)
    // there is none. The filter watches the application for it.
    if (embedded())
        icon_->setToolTip(tip);
    QApplication::instance()->installEventFilter(&filter_);
    return true;
}

void QtTrayIcon::remove() {
    if (!icon_)
        return;
    // The removal may come from one of the icon's own events: it goes once they
    // are done, and says nothing more meanwhile.
    QSystemTrayIcon* icon = icon_.release();
    QObject::disconnect(icon, nullptr, nullptr, nullptr);
    QApplication::instance()->removeEventFilter(&filter_);
    icon->deleteLater();
    if (menu_)
        menu_.release()->deleteLater(); // after the icon that shows it
}

} // namespace tail
