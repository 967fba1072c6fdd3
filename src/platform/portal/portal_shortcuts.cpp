/*
 * Binds keys as the portal's global shortcuts and reports their presses and releases as HotKey
 * values. A wish to bind is stored first; a round then closes the old session, creates a new one
 * and binds the keys in it, and finish ends the round or starts the next if another wish has come
 * meanwhile. Only one round runs at a time, and the callback of a wish that was overtaken is not
 * called. The current session's path also decides which signals count.
 */
#include "platform/portal/portal_shortcuts.h"

#include "base/tail_slot.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <utility>

namespace {

// One shortcut as the portal takes and gives it: (sa{sv}).
struct Shortcut {
    // The key's name as hotKeyName gives it, which keyNamed turns back into the key when the
    // portal sends it.
    QString id;
    QVariantMap properties;
};
using Shortcuts = QList<Shortcut>;

} // namespace

// These specialise a Qt template, so they stand at global scope, between the two unnamed
// namespaces, and ahead of the first QVariant::fromValue that needs them.
Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(Shortcuts)

namespace {

// The fields go out in the order of the signature, the string and then the map; the reading
// operator below must keep the same order.
QDBusArgument& operator<<(QDBusArgument& out, const Shortcut& s) {
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Shortcut& s) {
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Gives nothing for an id that is no slot's key, and callers then skip the entry. The name is read
// up to its terminating null, so hotKeyName must give text that ends in one.
std::optional<tail::HotKey> keyNamed(const QString& id) {
    for (const tail::TailSlot& slot : tail::kTailSlots)
        if (id == QLatin1String(tail::hotKeyName(slot.hotkey).data()))
            return slot.hotkey;
    return std::nullopt;
}

// What the portal's dialog and the desktop's settings show for each key: the slot
// as the main window names it ("①号小尾巴").
QString describe(tail::HotKey key) {
    // The circled digits follow one another from U+2460: slot 1 gives U+2460 and slot 3 gives
    // U+2462.
    for (const tail::TailSlot& slot : tail::kTailSlots)
        if (slot.hotkey == key)
            return QStringLiteral("粘贴%1号小尾巴").arg(QChar(0x2460 + slot.number - 1));
    return {};
}

} // namespace

namespace tail {

PortalShortcuts::PortalShortcuts(QString appId, KeyEvent event)
    : appId_(std::move(appId)), event_(std::move(event)) {
    // The bus can only marshal types it knows, so both are registered before startBinding passes
    // the list as an argument.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Connected once for the life of this object, since the signals come from the portal's own
    // object and name their session in an argument.
    bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("Activated"), this,
                SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("Deactivated"), this,
                SLOT(deactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalShortcuts::~PortalShortcuts() {
    closeSession();
}

void PortalShortcuts::bind(std::vector<HotKey> keys, Bound done) {
    // Replaces a wish that is still waiting: with A being bound, a call for B and then one for C
    // leave only C, which starts when A ends.
    next_ = std::make_unique<Wanted>(Wanted{std::move(keys), std::move(done)});
    if (!binding_)
        startBinding();
}

void PortalShortcuts::startBinding() {
    // Taking the wish out leaves next_ empty for the round, so finish finds something there only
    // if bind was called in the meantime.
    const std::unique_ptr<Wanted> wanted = std::move(next_);
    binding_ = true;
    done_ = wanted->done;
    // The earlier keys are let go before the new session is asked for, so between the two no key
    // is reported.
    closeSession();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!std::exchange(registered_, true)) {
        // A program not installed as a sandboxed app is known to the portal only
        // by its desktop entry once it says which is its own; the portal answers
        // its calls in the order they come, so nothing waits for this one.
        QDBusMessage call = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
            QStringLiteral("Register"));
        call.setArguments({appId_, QVariantMap()});
        bus.asyncCall(call);
    }
    const QString sessionToken = portalToken("shortcuts");
    Shortcuts shortcuts;
    for (HotKey key : wanted->keys) {
        const QString name = QLatin1String(hotKeyName(key).data());
        shortcuts.append({name,
                          {{QStringLiteral("description"), describe(key)},
                           {QStringLiteral("preferred_trigger"), name}}});
    }
    request_ = std::make_unique<PortalRequest>(
        kInterface, QStringLiteral("CreateSession"),
        QVariantList{QVariantMap{{QStringLiteral("session_handle_token"), sessionToken}}},
        [this, shortcuts](const PortalRequest::Answer& created) {
            if (created.code != PortalAnswer::Granted) {
                finish(created.code, {}, created.error);
                return;
            }
            // Set before the keys are bound, so that their signals are accepted from the first and
            // finish can close the session if no key was bound.
            session_ = created.results.value(QStringLiteral("session_handle")).toString();
            request_ = std::make_unique<PortalRequest>(
                kInterface, QStringLiteral("BindShortcuts"),
                QVariantList{QVariant::fromValue(QDBusObjectPath(session_)),
                             QVariant::fromValue(shortcuts), QString(), QVariantMap()},
                [this](const PortalRequest::Answer& answer) {
                    // GNOME answers "failed" also when it bound what the user kept:
                    // the results tell.
                    std::vector<HotKey> bound;
                    const QVariant listed = answer.results.value(QStringLiteral("shortcuts"));
                    // The list arrives as a raw D-Bus argument that has to be unpacked by hand. An
                    // answer without it gives an invalid variant, and no key counts as bound.
                    if (listed.metaType() == QMetaType::fromType<QDBusArgument>()) {
                        Shortcuts got;
                        listed.value<QDBusArgument>() >> got;
                        for (const Shortcut& s : got)
                            if (auto key = keyNamed(s.id))
                                bound.push_back(*key);
                    }
                    // Code 2 with two keys listed is reported as granted with those two; code 2
                    // with none listed stays failed.
                    finish(bound.empty() ? answer.code : PortalAnswer::Granted, bound,
                           answer.error);
                });
        });
}

void PortalShortcuts::finish(PortalAnswer answer, const std::vector<HotKey>& bound,
                             const QString& error) {
    // The round is over before anyone is told, so the callback may call bind again and have it
    // start at once.
    request_.reset();
    binding_ = false;
    if (bound.empty())
        closeSession();
    // The call that waited goes first: it replaces what this one bound.
    if (next_) {
        done_ = nullptr;
        startBinding();
        return;
    }
    // Emptied before the call, as the callback may start a new round that sets done_ for itself.
    if (Bound done = std::exchange(done_, nullptr))
        done(answer, bound, error);
}

void PortalShortcuts::closeSession() {
    if (session_.isEmpty())
        return;
    // The path is cleared as the message is built, so a second call does nothing and signals still
    // on their way from the old session no longer match.
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        kPortalService, std::exchange(session_, QString()),
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
}

void PortalShortcuts::activated(const QDBusObjectPath& session, const QString& id,
                                qulonglong timestamp, const QVariantMap&) {
    // A signal counts only for the session now held and for an id that names a slot's key; the
    // second argument of the event tells a press from a release.
    if (session.path() == session_)
        if (auto key = keyNamed(id))
            event_(*key, true, static_cast<long long>(timestamp));
}

void PortalShortcuts::deactivated(const QDBusObjectPath& session, const QString& id,
                                  qulonglong timestamp, const QVariantMap&) {
    if (session.path() == session_)
        if (auto key = keyNamed(id))
            event_(*key, false, static_cast<long long>(timestamp));
}

} // namespace tail
