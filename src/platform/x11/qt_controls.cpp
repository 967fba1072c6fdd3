#include "platform/x11/qt_controls.h"

#include <QTextDocument>

namespace tail {

TailTextBox::TailTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { edited_ = true; });
}

void TailTextBox::setTailText(std::string_view text) {
    given_.assign(text);
    setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    edited_ = false;
}

std::string TailTextBox::tailText() const {
    if (!edited_)
        return given_;
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return raw.toStdString();
}

} // namespace tail
