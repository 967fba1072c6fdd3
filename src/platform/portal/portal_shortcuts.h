#pragma once
// The hotkeys as global shortcuts of the desktop portal (Wayland, where no program
// may watch another's keys): bound by name ("F8"), their presses and releases told
// as the compositor sees them. A bound key is taken: no application receives it.
#include "base/hot_key.h"
#include "platform/portal/portal_request.h"

#include <QDBusObjectPath>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace tail {

class PortalShortcuts : public QObject {
    Q_OBJECT
  public:
    // A key went down (`down`) or up; `timestampMs` is the compositor's, on the
    // monotonic clock.
    using KeyEvent = std::function<void(HotKey key, bool down, long long timestampMs)>;
    // How a binding went: the keys the portal bound (the user may have taken some
    // out in its dialog), or the whole request refused or failed.
    using Bound = std::function<void(PortalAnswer answer, const std::vector<HotKey>& bound,
                                     const QString& error)>;

    // `appId`: the program's desktop entry, without ".desktop"; the portal names the
    // program by it in its dialog and in the desktop's settings.
    PortalShortcuts(QString appId, KeyEvent event);
    ~PortalShortcuts() override;

    // Binds exactly `keys` in a new portal session (the portal binds a session's
    // shortcuts once), closing the one before; then `done`. While a binding is under
    // way a later call waits for it, and only the last waiting call is made.
    void bind(std::vector<HotKey> keys, Bound done);

  private slots:
    void activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                   const QVariantMap& options);
    void deactivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

  private:
    void startBinding();
    void closeSession();
    void finish(PortalAnswer answer, const std::vector<HotKey>& bound, const QString& error);

    QString appId_;
    KeyEvent event_;
    bool registered_ = false;
    QString session_; // the bound session's path, "" when none
    std::unique_ptr<PortalRequest> request_;
    bool binding_ = false;
    struct Wanted {
        std::vector<HotKey> keys;
        Bound done;
    };
    std::unique_ptr<Wanted> next_; // the call that waits for the binding under way
    Bound done_;                   // the binding under way's
};

} // namespace tail
