/*
 * Makes one portal call and turns its outcome into one callback. The constructor subscribes to the
 * Response signal and then sends the call; either a D-Bus error or the signal leads to finish,
 * which queues the callback. A successful method reply does nothing by itself, since the answer
 * proper comes with the signal.
 */
#include "platform/portal/portal_request.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <utility>

namespace tail {

// The counter is shared by all kinds of token: if "remote" comes first in a run it gives
// "xinglu_remote_1", and a "request" after it "xinglu_request_2".
QString portalToken(const char* what) {
    static unsigned next = 0;
    return QStringLiteral("xinglu_%1_%2").arg(QLatin1String(what)).arg(++next);
}

PortalRequest::PortalRequest(const QString& interface, const QString& method,
                             QVariantList arguments, Done done)
    : bus_(QDBusConnection::sessionBus()), done_(std::move(done)) {
    const QString token = portalToken("request");
    // The Request's path is known before the call ("…/request/SENDER/TOKEN"), so
    // that its Response, which may come at once, is listened for first.
    QString sender = bus_.baseService().mid(1);
    // A bus name such as ":1.42" has lost its colon above and becomes "1_42" here, as a D-Bus
    // object path allows neither character.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    path_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus_.connect(kPortalService, path_, QStringLiteral("org.freedesktop.portal.Request"),
                 QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));

    // The options are taken off the end and put back with the token added, so the caller's other
    // options stay. A caller that passes arguments must end them with a map, even an empty one, or
    // its last argument is lost.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError())
            finish({PortalAnswer::Failed, {}, reply.error().message()});
    });
}

PortalRequest::~PortalRequest() {
    bus_.disconnect(kPortalService, path_, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
}

void PortalRequest::response(uint code, const QVariantMap& results) {
    const auto answer = code == 0   ? PortalAnswer::Granted
                        : code == 1 ? PortalAnswer::Cancelled
                                    : PortalAnswer::Failed;
    finish({answer, results, {}});
}

void PortalRequest::finish(Answer answer) {
    // The first outcome empties done_, so a later one ends here.
    if (!done_)
        return;
    // Once, and from the event loop rather than from inside Qt's delivery of the
    // reply, so that the callback may drop this request.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [alive = std::weak_ptr<bool>(alive_), done = std::exchange(done_, nullptr),
                        answer = std::move(answer)] {
                           // The timer belongs to the application and outlives this object; the
                           // weak pointer expires with the request, and a queued answer is then
                           // dropped.
                           if (alive.lock())
                               done(answer);
                       });
}

} // namespace tail
