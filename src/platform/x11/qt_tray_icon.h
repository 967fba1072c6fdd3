#pragma once
// A window's icon in the notification area, and its mouse events in the terms of
// the window interface.
#include "platform/window_system.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QWidget;

namespace tail {

// The object name Qt gives the widget it docks in an XEmbed tray.
inline constexpr char kEmbeddedIconName[] = "QSystemTrayIconSys";

// Qt's own icon widget (the XEmbed tray) reports the right button's press as a
// "context" request; the program acts on the release, as on Windows. Installed on
// the application, this filter swallows the right button's presses on that widget
// and reports RightDown and RightUp instead.
class RightButtonOnRelease : public QObject {
  public:
    explicit RightButtonOnRelease(std::function<void(TrayMouse)> report);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(TrayMouse)> report_;
};

class QtTrayIcon {
  public:
    // `report` gets the icon's mouse events while it is shown.
    explicit QtTrayIcon(std::function<void(TrayMouse)> report);
    ~QtTrayIcon();
    QtTrayIcon(const QtTrayIcon&) = delete;
    QtTrayIcon& operator=(const QtTrayIcon&) = delete;

    // Shows the application's window icon with the tip; false when the desktop
    // has no notification area. An icon already shown stays as it is.
    bool show(const QString& tip);
    void remove();
    bool shown() const { return icon_ != nullptr; }

    // What an activation of Qt's tray icon is for the window interface.
    static TrayMouse mouseOf(QSystemTrayIcon::ActivationReason reason);

  private:
    std::function<void(TrayMouse)> report_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    RightButtonOnRelease filter_;
};

} // namespace tail
