/*
 * Opens a keyboard session in three portal calls, CreateSession, SelectDevices and Start, each
 * made from the answer to the one before, and then sends key events over D-Bus one at a time. The
 * session's path is kept from the first answer until the desktop closes the session; while it is
 * empty, keys are dropped. One request object serves the whole start, replaced at each step.
 */
#include "platform/portal/portal_remote_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <utility>

namespace tail {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr unsigned kKeyboard = 1; // of the device types
// Kept until the user takes the grant back, not only while the program runs.
constexpr unsigned kPersistUntilRevoked = 2;
// A key that does nothing by itself, sent first: a compositor may drop the first
// key of a new virtual keyboard (GNOME does).
constexpr int kShiftL = 0xffe1;

} // namespace

PortalRemoteDesktop::PortalRemoteDesktop(std::function<void()> closed)
    : closed_(std::move(closed)) {}

PortalRemoteDesktop::~PortalRemoteDesktop() {
    // The path is empty when no session was made or the desktop has already closed it; otherwise
    // Close is sent without waiting for a reply.
    if (!session_.isEmpty())
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            kPortalService, session_, kSession, QStringLiteral("Close")));
}

void PortalRemoteDesktop::call(const QString& method, const QVariantList& arguments,
                               const std::function<void(const PortalRequest::Answer&)>& then) {
    // The assignment destroys the previous request, often from inside that request's own callback.
    // This works because PortalRequest has by then moved the callback out of itself into the
    // queued call that is running it.
    request_ = std::make_unique<PortalRequest>(kInterface, method, arguments, then);
}

void PortalRemoteDesktop::start(const QString& restoreToken, Started done) {
    auto fail = [done](const PortalRequest::Answer& a) { done(a.code, {}, a.error); };
    call(QStringLiteral("CreateSession"),
         {QVariantMap{{QStringLiteral("session_handle_token"), portalToken("remote")}}},
         [this, restoreToken, done, fail](const PortalRequest::Answer& created) {
             if (created.code != PortalAnswer::Granted)
                 return fail(created);
             session_ = created.results.value(QStringLiteral("session_handle")).toString();
             // Listened for before the devices are chosen, so that a session ended while the user
             // is still being asked also clears the path.
             QDBusConnection::sessionBus().connect(kPortalService, session_, kSession,
                                                   QStringLiteral("Closed"), this,
                                                   SLOT(sessionClosed(QVariantMap)));
             QVariantMap devices{{QStringLiteral("types"), kKeyboard},
                                 {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
             if (!restoreToken.isEmpty())
                 devices.insert(QStringLiteral("restore_token"), restoreToken);
             // The later steps carry their own copy of the path, as session_ may be cleared by a
             // Closed signal between two answers.
             const QDBusObjectPath session(session_);
             call(QStringLiteral("SelectDevices"), {QVariant::fromValue(session), devices},
                  [this, session, done, fail](const PortalRequest::Answer& selected) {
                      if (selected.code != PortalAnswer::Granted)
                          return fail(selected);
                      call(
                          QStringLiteral("Start"),
                          {QVariant::fromValue(session), QString(), QVariantMap()},
                          [this, done, fail](const PortalRequest::Answer& started) {
                              const unsigned granted =
                                  started.results.value(QStringLiteral("devices")).toUInt();
                              if (started.code != PortalAnswer::Granted || !(granted & kKeyboard))
                                  return fail(started);
                              // Queued before the caller hears of the start, so these two events
                              // precede any key it sends from then on. sendKeysym looks at the
                              // session's path and not at ready_, which is why they pass while
                              // ready_ is still false.
                              sendKeysym(kShiftL, true);
                              sendKeysym(kShiftL, false);
                              ready_ = true;
                              done(
                                  PortalAnswer::Granted,
                                  started.results.value(QStringLiteral("restore_token")).toString(),
                                  {});
                          });
                  });
         });
}

void PortalRemoteDesktop::sendKeysym(int keysym, bool down) {
    if (session_.isEmpty())
        return;
    // With nothing under way the key goes out at once; otherwise it waits its turn. For Ctrl down,
    // V down, V up, Ctrl up in one go, the first is sent here and the other three follow from
    // sendNext.
    keys_.emplace_back(keysym, down);
    if (!sending_)
        sendNext();
}

// Sends the key at the front and is called again when its reply comes, so at most one call is
// under way. The chain ends when the queue is empty or the session is gone, and clearing sending_
// there lets the next sendKeysym start a new one.
void PortalRemoteDesktop::sendNext() {
    if (keys_.empty() || session_.isEmpty()) {
        sending_ = false;
        return;
    }
    sending_ = true;
    const auto [keysym, down] = keys_.front();
    keys_.pop_front();
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInterface,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap(), keysym,
                       static_cast<unsigned>(down ? 1 : 0)});
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The reply is not examined: a key the portal refuses is passed over and the queue goes on.
    // The watcher is a child of this object, so no reply calls back after its destruction.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        sendNext();
    });
}

void PortalRemoteDesktop::sessionClosed(const QVariantMap&) {
    // A key call may still be under way; its reply then finds no session in sendNext and resets
    // sending_.
    session_.clear();
    keys_.clear();
    // A session refused before it started is closed too: the start tells of that.
    if (std::exchange(ready_, false) && closed_)
        closed_();
}

} // namespace tail
