#include "platform/x11/qt_controls.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>
#include <algorithm>

namespace tail {

namespace {

QString withoutNul(QString text) {
    text.remove(QChar(0));
    return text;
}

} // namespace

TailTextBox::TailTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        edited_ = true;
        if (!setting_ && changed_)
            changed_();
    });
}

void TailTextBox::setTailText(std::string_view text) {
    given_.assign(text);
    std::erase(given_, '\0');
    setting_ = true;
    setPlainText(QString::fromStdString(given_));
    setting_ = false;
    edited_ = false;
    if (changed_)
        changed_();
}

std::string TailTextBox::tailText() const {
    if (!edited_)
        return given_;
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    // The input paths below drop NULs; this covers any other way into the document.
    return withoutNul(std::move(raw)).toStdString();
}

void TailTextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || !source->text().contains(QChar(0))) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Plain text only: a rich fragment beside it would bring the NUL back.
    QMimeData clean;
    clean.setText(withoutNul(source->text()));
    QPlainTextEdit::insertFromMimeData(&clean);
}

void TailTextBox::keyPressEvent(QKeyEvent* event) {
    if (!event->text().contains(QChar(0))) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent clean(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                    event->nativeVirtualKey(), event->nativeModifiers(), withoutNul(event->text()),
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QPlainTextEdit::keyPressEvent(&clean);
    event->setAccepted(clean.isAccepted());
}

void TailTextBox::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().contains(QChar(0))) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent clean(event->preeditString(), event->attributes());
    clean.setCommitString(withoutNul(event->commitString()), event->replacementStart(),
                          event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&clean);
    event->setAccepted(clean.isAccepted());
}

} // namespace tail
