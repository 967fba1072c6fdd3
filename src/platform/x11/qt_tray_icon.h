#pragma once
// A window's icon in the notification area, and its mouse events in the terms of
// the window interface.
#include "platform/window_system.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QMenu;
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

    // Shows the application's window icon, none shown yet (Window sees to it);
    // false when the desktop has no notification area. Docked in an
    // XEmbed tray it shows `tip` and reports the mouse as on Windows, the handler
    // popping up its menu. A status notifier host (over D-Bus) heads the icon
    // with `name` and shows a menu of its own: it gets `menu`'s entries, which
    // act as they do there.
    bool show(const QString& tip, const QString& name, QMenu* menu);
    void remove();
    bool shown() const { return icon_ != nullptr; }

    // What an activation of Qt's tray icon is for the window interface; `embedded`:
    // the icon is docked through XEmbed rather than shown by a status notifier host.
    static TrayMouse mouseOf(QSystemTrayIcon::ActivationReason reason, bool embedded);
    // Whether Qt docked the application's tray icon through XEmbed: only then is
    // there a widget of its own for it.
    static bool embedded();

  private:
    std::function<void(TrayMouse)> report_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    // The menu a status notifier host shows; it goes after the icon that uses it.
    std::unique_ptr<QMenu> menu_;
    RightButtonOnRelease filter_;
};

} // namespace tail
