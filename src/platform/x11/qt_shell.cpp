#include "platform/x11/qt_shell.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <cstdio>

namespace tail {

namespace {

QString qText(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

void QtShell::openUrl(const WebAddress& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url.text()), QUrl::StrictMode));
}

void QtShell::showNotice(std::string_view text, std::string_view caption) {
    auto* box =
        new QMessageBox(QMessageBox::Information, qText(caption), qText(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A message box is application modal unless told otherwise: the program's
    // windows stay usable while this one is up.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void QtShell::messageBox(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::NoIcon, qText(caption), qText(text), QMessageBox::Ok);
    // A message may name a file the user wants to copy.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void QtShell::note(std::string_view text) {
    std::fprintf(stderr, "xinglu-tail: %.*s\n", static_cast<int>(text.size()), text.data());
}

} // namespace tail
