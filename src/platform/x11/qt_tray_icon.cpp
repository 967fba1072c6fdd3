#include "platform/x11/qt_tray_icon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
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

TrayMouse QtTrayIcon::mouseOf(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return TrayMouse::LeftDoubleClick;
    case QSystemTrayIcon::Trigger:
        return TrayMouse::LeftUp;
    case QSystemTrayIcon::Context: // a status notifier host's menu request
        return TrayMouse::RightUp;
    default:
        return TrayMouse::Other;
    }
}

bool QtTrayIcon::show(const QString& tip) {
    if (icon_)
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    icon_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    icon_->setToolTip(tip);
    QObject::connect(
        icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
        [this](QSystemTrayIcon::ActivationReason reason) { report_(mouseOf(reason)); });
    icon_->show();
    // Docked through XEmbed, the icon is a top-level widget of Qt's own, made
    // anew when the tray host restarts; through a status notifier host (D-Bus)
    // there is none. The filter watches the application for it.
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
}

} // namespace tail
