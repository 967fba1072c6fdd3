#include "platform/x11/qt_controls.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <algorithm>
#include <memory>

namespace tail {

namespace {

// Set on a paragraph that continues the line of the one before it.
constexpr int kContinues = QTextFormat::UserProperty + 1;

QString withoutNul(QString text) {
    text.remove(QChar(0));
    return text;
}

bool continues(const QTextBlock& block) {
    return block.isValid() && block.previous().isValid() &&
           block.blockFormat().boolProperty(kContinues);
}

QTextBlockFormat kind(QTextBlockFormat format, bool piece) {
    if (piece)
        format.setProperty(kContinues, true);
    else
        format.clearProperty(kContinues);
    return format;
}

// Where QTextCursor::insertText starts a new paragraph ("\r\n" counts once).
bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
           c == QChar(0xFDD1);
}

// How many positions `text` takes in the document once inserted.
int documentLength(QStringView text) {
    qsizetype length = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i - 1] == u'\r' && text[i] == u'\n')
            --length;
    return static_cast<int>(length);
}

bool hasLongLine(QStringView text) {
    qsizetype run = 0;
    for (QChar c : text) {
        run = isLineBreak(c) ? 0 : run + 1;
        if (run > TailTextBox::kLongLine)
            return true;
    }
    return false;
}

// Calls piece(text, continues) for each piece of `text` in order: its lines, split
// as QTextCursor::insertText splits them, each longer than kLongLine in pieces.
// `continues` is false for the first piece of a line.
template <class F> void forEachPiece(QStringView text, F&& piece) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        QStringView line = text.sliced(start, i - start);
        bool more = false;
        if (line.size() > TailTextBox::kLongLine) {
            while (line.size() > TailTextBox::kPiece) {
                const qsizetype n = TailTextBox::pieceLength(line);
                piece(line.first(n), more);
                more = true;
                line = line.sliced(n);
            }
        }
        piece(line, more);
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

// Key sequences that step the caret by a character (word steps: wordStep()).
bool isStep(const QKeyEvent* event) {
    for (auto key : {QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar,
                     QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar})
        if (event->matches(key))
            return true;
    return false;
}

// Splits a paragraph into pieces; returns how many paragraphs it added.
int split(QTextCursor& cursor, const QTextBlock& block) {
    const QString text = block.text();
    std::vector<qsizetype> cuts;
    for (qsizetype at = 0; text.size() - at > TailTextBox::kPiece;)
        cuts.push_back(at += TailTextBox::pieceLength(QStringView(text).sliced(at)));
    const QTextBlockFormat piece = kind(block.blockFormat(), true);
    // From the end, so that the earlier positions stay where they were.
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        cursor.setPosition(block.position() + static_cast<int>(*it));
        cursor.insertBlock(piece);
    }
    return static_cast<int>(cuts.size());
}

} // namespace

TailTextBox::TailTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { edited_ = true; });
    // contentsChange comes while the document is amid the change, before its layout
    // has seen it: no change may be made there. contentsChanged comes after.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { changing(from, removed, added); });
    // Told once the document is done with a change and the box has settled it, so
    // the text read then is the new one; the box's own changes are not the user's.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        settle();
        if (own_)
            return;
        edited_ = true; // before textChanged, which may come after this
        if (changed_)
            changed_();
    });
}

qsizetype TailTextBox::pieceLength(QStringView line) {
    // A little beyond the piece, so that the rules see what follows its end.
    const QStringView window = line.first(std::min(line.size(), qsizetype(kPiece) + 16));
    for (auto type : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        QTextBoundaryFinder finder(type, window);
        finder.setPosition(kPiece);
        const qsizetype at = finder.isAtBoundary() ? kPiece : finder.toPreviousBoundary();
        if (at > (type == QTextBoundaryFinder::Line ? kPiece / 2 : 0))
            return at;
    }
    // One character of over kPiece code units: cut it, never a surrogate pair.
    return line[kPiece - 1].isHighSurrogate() ? kPiece - 1 : kPiece;
}

void TailTextBox::setTailText(std::string_view text) {
    given_.assign(text);
    std::erase(given_, '\0');
    const QString all = QString::fromStdString(given_);
    own_ = true;
    if (!hasLongLine(all)) {
        setPlainText(all);
    } else {
        QString shown;
        shown.reserve(all.size() + all.size() / kPiece + 1);
        std::vector<int> pieces; // by paragraph number
        int paragraph = 0;
        forEachPiece(all, [&](QStringView piece, bool more) {
            if (paragraph > 0)
                shown += u'\n';
            if (more)
                pieces.push_back(paragraph);
            shown += piece;
            ++paragraph;
        });
        setPlainText(shown);
        QTextDocument* doc = document();
        doc->setUndoRedoEnabled(false);
        QTextCursor cursor(doc);
        cursor.beginEditBlock(); // one change to the layout, which then lays out lazily
        QTextBlock block = doc->begin();
        int number = 0;
        for (int piece : pieces) {
            for (; number < piece; ++number)
                block = block.next();
            cursor.setPosition(block.position());
            cursor.setBlockFormat(kind(block.blockFormat(), true));
        }
        cursor.endEditBlock();
        doc->setUndoRedoEnabled(true);
    }
    own_ = false;
    pieces_.clear();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (continues(block))
            pieces_.push_back(block.position());
    edit_.reset();
    edited_ = false;
    if (changed_)
        changed_();
}

std::string TailTextBox::tailText() const {
    if (!edited_)
        return given_;
    // The raw text has one character at each position of the document, a paragraph's
    // end included; a piece's start drops the end before it.
    const QString raw = document()->toRawText();
    QString text;
    text.reserve(raw.size());
    qsizetype from = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!continues(block))
            continue;
        text += QStringView(raw).sliced(from, block.position() - 1 - from);
        from = block.position();
    }
    text += QStringView(raw).sliced(from);
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    // The input paths below drop NULs; this covers any other way into the document.
    return withoutNul(std::move(text)).toStdString();
}

QMimeData* TailTextBox::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    std::vector<int> ends; // the paragraph ends before pieces, in the selection
    for (QTextBlock block = document()->findBlock(start).next();
         block.isValid() && block.position() <= end; block = block.next())
        if (continues(block))
            ends.push_back(block.position() - 1);
    const QString plain = cursor.selection().toPlainText();
    if (ends.empty() || plain.size() != end - start)
        return QPlainTextEdit::createMimeDataFromSelection();
    QString text;
    text.reserve(plain.size());
    qsizetype from = 0;
    for (int at : ends) {
        text += QStringView(plain).sliced(from, at - start - from);
        from = at - start + 1;
    }
    text += QStringView(plain).sliced(from);
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void TailTextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Plain text only, NULs dropped: a rich fragment beside it would bring them back.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertLines(cursor, withoutNul(source->text()));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TailTextBox::insertLines(QTextCursor& cursor, QStringView text) {
    const QTextBlockFormat line = kind(cursor.blockFormat(), false);
    const QTextBlockFormat piece = kind(line, true);
    bool first = true;
    forEachPiece(text, [&](QStringView part, bool more) {
        if (!first)
            cursor.insertBlock(more ? piece : line);
        first = false;
        cursor.insertText(part.toString());
    });
}

void TailTextBox::keyPressEvent(QKeyEvent* event) {
    if (!event->text().contains(QChar(0))) {
        keyPress(event);
        return;
    }
    QKeyEvent clean(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                    event->nativeVirtualKey(), event->nativeModifiers(), withoutNul(event->text()),
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
    keyPress(&clean);
    event->setAccepted(clean.isAccepted());
}

void TailTextBox::keyPress(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        replay([&] { QPlainTextEdit::keyPressEvent(event); });
        return;
    }
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        // A deleting key at a piece's edge deletes the line's character beyond it.
        const bool back =
            event->key() == Qt::Key_Backspace || event->matches(QKeySequence::DeleteStartOfWord);
        const bool forward =
            event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord);
        bool moved = false;
        while (back && cursor.atBlockStart() && continues(cursor.block()))
            moved = cursor.movePosition(QTextCursor::PreviousCharacter);
        while (forward && cursor.atBlockEnd() && continues(cursor.block().next()))
            moved = cursor.movePosition(QTextCursor::NextCharacter);
        if (moved)
            setTextCursor(cursor);
    }
    if (wordStep(event))
        return;
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        const int at = textCursor().selectionStart();
        newLines_ = Span{at, at + 1};
    }
    const int before = textCursor().position();
    QPlainTextEdit::keyPressEvent(event);
    newLines_.reset();
    const int after = textCursor().position();
    // Between a piece's end and the next piece's start the caret stays in one place
    // of the line: a step across it takes the next step too.
    if (isStep(event) && std::abs(after - before) == 1) {
        const QTextBlock block = document()->findBlock(std::max(before, after));
        if (block.position() == std::max(before, after) && continues(block))
            QPlainTextEdit::keyPressEvent(event);
    }
}

bool TailTextBox::wordStep(QKeyEvent* event) {
    const bool right = event->matches(QKeySequence::MoveToNextWord) ||
                       event->matches(QKeySequence::SelectNextWord);
    const bool select = event->matches(QKeySequence::SelectNextWord) ||
                        event->matches(QKeySequence::SelectPreviousWord);
    if (!right && !select && !event->matches(QKeySequence::MoveToPreviousWord))
        return false;
    QTextCursor cursor = textCursor();
    // The word keys step by the text's direction; the line's own rules are read
    // in the order of its characters.
    if (cursor.block().textDirection() != Qt::LeftToRight)
        return false;
    const int to = right ? nextWord(cursor.position()) : previousWord(cursor.position());
    if (to < 0)
        return false;
    cursor.setPosition(to, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

// Qt's word step reads one paragraph: across a piece's end it is taken on the text of
// both pieces. Where one piece is passed whole, the next window starts a character
// before its end: the step's state there depends on that character only.
int TailTextBox::nextWord(int position) const {
    QTextBlock block = document()->findBlock(position);
    int at = position - block.position();
    bool crossed = false;
    if (at == block.length() - 1 && continues(block.next())) { // the same place of the line
        block = block.next();
        at = 0;
        crossed = true;
    }
    for (;;) {
        const QTextBlock next = block.next();
        const bool more = continues(next);
        if (!more && !crossed)
            return -1; // no piece's end ahead: Qt's own step is the line's
        const QString text = block.text();
        QTextLayout layout(more ? text + next.text() : text);
        const int to = layout.nextCursorPosition(at, QTextLayout::SkipWords);
        if (to <= text.size())
            return block.position() + to;
        if (to < layout.text().size() || !continues(next.next()))
            return next.position() + to - static_cast<int>(text.size());
        block = next;
        at = std::max(0, next.length() - 2);
        crossed = true;
    }
}

int TailTextBox::previousWord(int position) const {
    QTextBlock block = document()->findBlock(position);
    int at = position - block.position();
    bool crossed = false;
    if (at == 0 && continues(block)) { // the same place of the line
        block = block.previous();
        at = block.length() - 1;
        crossed = true;
    }
    for (;;) {
        const QTextBlock previous = block.previous();
        const bool more = continues(block);
        if (!more && !crossed)
            return -1;
        const QString before = more ? previous.text() : QString();
        QTextLayout layout(before + block.text());
        const int to = layout.previousCursorPosition(static_cast<int>(before.size()) + at,
                                                     QTextLayout::SkipWords);
        if (to >= before.size())
            return block.position() + to - static_cast<int>(before.size());
        if (to > 0 || !continues(previous))
            return previous.position() + to;
        block = previous;
        at = std::min(1, previous.length() - 1);
        crossed = true;
    }
}

void TailTextBox::inputMethodEvent(QInputMethodEvent* event) {
    // Qt reports a pre-edit as a change of its whole paragraph, the start of a piece
    // after it with it: only paragraphs the commit itself adds begin lines. Qt puts the
    // commit at the caret moved by the replacement's start, the selection removed.
    const QString commit = withoutNul(event->commitString());
    if (std::any_of(commit.begin(), commit.end(), isLineBreak)) {
        const int at = textCursor().selectionStart() + event->replacementStart();
        newLines_ = Span{at, at + documentLength(commit)};
    }
    if (commit.size() == event->commitString().size()) {
        QPlainTextEdit::inputMethodEvent(event);
    } else {
        QInputMethodEvent clean(event->preeditString(), event->attributes());
        clean.setCommitString(commit, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&clean);
        event->setAccepted(clean.isAccepted());
    }
    newLines_.reset();
}

void TailTextBox::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        const bool undo = action->objectName() == u"edit-undo";
        if (!undo && action->objectName() != u"edit-redo")
            continue;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this,
                [this, undo] { replay([&] { undo ? this->undo() : redo(); }); });
    }
    menu->exec(event->globalPos());
}

void TailTextBox::dropEvent(QDropEvent* event) {
    // A move within the box removes the selection in the change that inserts it
    // elsewhere, and settle() sees only the span of both: the paragraph end before
    // the removed text keeps its kind here.
    const QTextCursor selection = textCursor();
    const QTextBlock first = document()->findBlock(selection.selectionStart());
    const bool moving = selection.hasSelection() && event->dropAction() == Qt::MoveAction &&
                        (event->source() == this || event->source() == viewport());
    const bool piece = continues(first);
    QTextCursor removed(document());
    removed.setPosition(selection.selectionStart());
    QPlainTextEdit::dropEvent(event);
    if (!moving || first.position() != selection.selectionStart())
        return;
    const QTextBlock now = document()->findBlock(removed.position());
    if (now.position() != removed.position() || continues(now) == piece ||
        !now.previous().isValid())
        return;
    own_ = true;
    removed.joinPreviousEditBlock();
    removed.setBlockFormat(kind(now.blockFormat(), piece));
    removed.endEditBlock();
    own_ = false;
}

template <class F> void TailTextBox::replay(F&& undoOrRedo) {
    replaying_ = true;
    undoOrRedo();
    replaying_ = false;
}

void TailTextBox::changing(int from, int removed, int added) {
    // An undo or redo brings back a state as it was, which may be one amid a change
    // and its settling: settled again, it would add a step to undo for ever.
    if (!own_ && !replaying_) {
        if (edit_) { // not settled yet: settle both at once
            const int end = std::max(edit_->from + edit_->added, from + added);
            edit_->from = std::min(edit_->from, from);
            edit_->added = end - edit_->from;
        } else {
            edit_ = Edit{from, added, wasPiece(from)};
        }
    }
    updatePieces(from, removed, added);
}

bool TailTextBox::wasPiece(int position) const {
    return std::binary_search(pieces_.begin(), pieces_.end(), position);
}

void TailTextBox::updatePieces(int from, int removed, int added) {
    auto it = std::lower_bound(pieces_.begin(), pieces_.end(), from);
    it = pieces_.erase(it, std::upper_bound(it, pieces_.end(), from + removed));
    for (auto later = it; later != pieces_.end(); ++later)
        *later += added - removed;
    std::vector<int> found;
    for (QTextBlock block = document()->findBlock(from);
         block.isValid() && block.position() <= from + added; block = block.next())
        if (block.position() >= from && continues(block))
            found.push_back(block.position());
    pieces_.insert(it, found.begin(), found.end());
}

void TailTextBox::settle() {
    if (own_ || !edit_)
        return;
    const Edit edit = *edit_;
    edit_.reset();
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    bool editing = false;
    auto change = [&] {
        if (!editing)
            cursor.joinPreviousEditBlock(); // undone and redone with the user's change
        editing = true;
    };
    auto setKind = [&](const QTextBlock& block, bool piece) {
        change();
        cursor.setPosition(block.position());
        cursor.setBlockFormat(kind(block.blockFormat(), piece));
    };
    own_ = true;
    QTextBlock block = doc->findBlock(edit.from);
    if (edit.from > 0 && block.position() == edit.from && continues(block) != edit.wasPiece)
        setKind(block, edit.wasPiece);
    if (newLines_) // Qt gives a new paragraph the marks of the one it splits
        for (QTextBlock b = doc->findBlock(newLines_->from).next();
             b.isValid() && b.position() <= newLines_->to; b = b.next())
            if (continues(b))
                setKind(b, false);
    int to = edit.from + edit.added;
    block = doc->findBlock(edit.from);
    if (block.previous().isValid())
        block = block.previous();
    while (block.isValid() && block.position() <= to) {
        if (block.length() - 1 > kLongLine) {
            change();
            to += split(cursor, block);
        }
        const QTextBlock next = block.next();
        if (!continues(next) || (block.length() > 1 && next.length() > 1)) {
            block = next;
            continue;
        }
        // An empty piece would show as an empty line that the text does not have.
        change();
        const int at = block.position();
        const bool piece = continues(block);
        const bool empty = block.length() == 1;
        cursor.setPosition(next.position() - 1);
        cursor.deleteChar();
        --to;
        block = doc->findBlock(at);
        // Removing an empty paragraph whole leaves the next one's mark in its place.
        if (empty && at > 0 && continues(block) != piece)
            setKind(block, piece);
    }
    if (editing)
        cursor.endEditBlock();
    own_ = false;
}

} // namespace tail
