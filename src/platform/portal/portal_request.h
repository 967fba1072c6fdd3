#pragma once
// A call to one of the desktop portals' methods that answers later, through a
// Request object's Response signal (the dialogs it may show take the user's time):
// sent without waiting, its answer handed to a callback from the event loop.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace tail {

// The portals' service and object, and what a Response's code means.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
enum class PortalAnswer : unsigned { Granted = 0, Cancelled = 1, Failed = 2 };

class PortalRequest : public QObject {
    Q_OBJECT
  public:
    // What came back: the Response's code (a failed call: Failed, with `error`), its
    // results, and a D-Bus error's text when the call itself failed.
    struct Answer {
        PortalAnswer code = PortalAnswer::Failed;
        QVariantMap results;
        QString error;
    };
    using Done = std::function<void(const Answer&)>;

    // Calls `method` of `interface` with `arguments`, of which the last is the
    // options map: its "handle_token" is set here. `done` runs once, from the event
    // loop, unless the request is dropped first.
    PortalRequest(const QString& interface, const QString& method, QVariantList arguments,
                  Done done);
    ~PortalRequest() override;

  private slots:
    void response(uint code, const QVariantMap& results);

  private:
    void finish(Answer answer);

    QDBusConnection bus_;
    QString path_; // the Request object the portal answers on
    Done done_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for the queued answer
};

// A token for a request's or a session's object path, new each call of a run.
QString portalToken(const char* what);

} // namespace tail
