#pragma once
// Keys sent through the desktop portal's remote desktop session (Wayland, where a
// program's fake key events reach no other program's window): a keyboard granted
// once by the user, kept for later runs by a restore token.
#include "platform/portal/portal_request.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>

namespace tail {

class PortalRemoteDesktop : public QObject {
    Q_OBJECT
  public:
    // How the start went; `restoreToken` is what the next start gives back to be
    // granted the keyboard without a question ("" when the portal gave none).
    using Started =
        std::function<void(PortalAnswer answer, const QString& restoreToken, const QString& error)>;

    // `closed` runs when the session ends from the desktop's side (the user stopped
    // it); keys are then no longer sent.
    explicit PortalRemoteDesktop(std::function<void()> closed);
    ~PortalRemoteDesktop() override;

    // Asks for a keyboard: with a restore token from an earlier run the portal
    // grants it without a dialog; without one, or one it no longer knows, the user
    // is asked. Called once.
    void start(const QString& restoreToken, Started done);
    // True once the keyboard is granted and ready for keys.
    bool ready() const { return ready_; }
    // Sends a key of the keyboard by its X keysym (a layout's own key, whatever the
    // layout), going down or up. Never waits; keys reach the compositor in the order
    // sent.
    void sendKeysym(int keysym, bool down);

  private slots:
    void sessionClosed(const QVariantMap& details);

  private:
    void sendNext();
    void call(const QString& method, const QVariantList& arguments,
              const std::function<void(const PortalRequest::Answer&)>& then);

    std::function<void()> closed_;
    QString session_;
    std::unique_ptr<PortalRequest> request_;
    bool ready_ = false;
    // Keys not yet sent: each goes once the portal has answered the one before, as
    // the portal hands each call on to the compositor by itself and so may reorder
    // calls that come together (a Ctrl let go before the V it was held for).
    std::deque<std::pair<int, bool>> keys_;
    bool sending_ = false;
};

} // namespace tail
