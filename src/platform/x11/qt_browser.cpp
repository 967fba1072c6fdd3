#include "platform/x11/qt_browser.h"

#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tail {

namespace {

// Alerts would block the page, confirmations and prompts wait for an answer no
// one gives: each gets the answer of a user who cancels, at once.
class SilentPage : public QWebEnginePage {
  public:
    explicit SilentPage(QObject* parent) : QWebEnginePage(parent) {
        connect(this, &QWebEnginePage::certificateError, this,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
        // An authenticator left null cancels the request.
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator) { *authenticator = {}; });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                    *authenticator = {};
                });
    }

  protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    // Script errors and logs go nowhere: they may quote the address.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

QWidget* makeSilentBrowser(QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    view->setPage(new SilentPage(view));
    return view;
}

} // namespace tail
