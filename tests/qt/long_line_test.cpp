// The text box with lines too long for one paragraph of Qt's: held in pieces, they
// must read, copy and edit as the one line they are.
#include "platform/x11/qt_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <functional>
#include <gtest/gtest.h>

namespace tail {
namespace {

constexpr int kPiece = TailTextBox::kPiece;
constexpr int kLongLine = TailTextBox::kLongLine;

// Letters and digits, as a pasted blob: no place to break a line, and any slice of
// it is told apart from its neighbours.
std::string unbroken(int n) {
    const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s;
    for (int i = 0; i < n; ++i)
        s += pattern[(i * 7 + i / 59) % pattern.size()];
    return s;
}

std::string repeat(const std::string& unit, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes)
        s += unit;
    return s;
}

// Texts of many kilobytes: says where they differ rather than printing them.
::testing::AssertionResult sameText(const std::string& got, const std::string& want) {
    if (got == want)
        return ::testing::AssertionSuccess();
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    const std::size_t i = at.first - got.begin();
    auto around = [i](const std::string& s) {
        const std::size_t from = i < 20 ? 0 : i - 20;
        return "\"" + s.substr(from, 40) + "\"";
    };
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " and " << want.size() << ", first difference at " << i
           << ": got " << around(got) << ", want " << around(want);
}

int longestParagraph(const TailTextBox& box) {
    int longest = 0;
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length() - 1);
    return longest;
}

bool hasEmptyParagraph(const TailTextBox& box) {
    for (QTextBlock b = box.document()->begin().next(); b.isValid(); b = b.next())
        if (b.length() == 1 && b.previous().length() > 1 && b.next().isValid() &&
            b.next().length() > 1)
            return true;
    return false;
}

// Puts the caret at `position` of the document, selecting from `anchor` if given.
void select(TailTextBox& box, int position, int anchor = -1) {
    QTextCursor c = box.textCursor();
    c.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        c.setPosition(position, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
}

// Where the box's paragraph `n` begins in the document.
int paragraph(const TailTextBox& box, int n) {
    return box.document()->findBlockByNumber(n).position();
}

void undo(TailTextBox& box) {
    QTest::keySequence(&box, QKeySequence::Undo);
}

void redo(TailTextBox& box) {
    QTest::keySequence(&box, QKeySequence::Redo);
}

// What the box holds once it has been edited: made into text from the document,
// not the given text kept aside.
std::string editedText(TailTextBox& box) {
    QTextCursor c = box.textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("!"));
    c.deletePreviousChar();
    return box.tailText();
}

TEST(TailTextBoxLongLines, LongLinesReadBackWholeFromBoundedParagraphs) {
    const std::string line = unbroken(3 * kPiece + 5);
    struct Case {
        const char* name;
        std::string given;
        std::string read; // after an edit: line ends as CR LF
    } cases[] = {
        {"NoBreak", line, line},
        {"Words", repeat("tail and sig ", 40'000), repeat("tail and sig ", 40'000)},
        {"Chinese", repeat("楼主好人，顶一个！", 60'000), repeat("楼主好人，顶一个！", 60'000)},
        {"AmidShortLines", "one\r\n" + line + "\ntwo\r" + line + "\r\n",
         "one\r\n" + line + "\r\ntwo\r\n" + line + "\r\n"},
        {"EmojiEverywhere", repeat("😀", 4 * 3 * kPiece), repeat("😀", 4 * 3 * kPiece)},
        {"Combining", repeat("e\xcc\x81", 3 * 3 * kPiece), repeat("e\xcc\x81", 3 * 3 * kPiece)},
        {"NoBreakSpaces", repeat("a\xc2\xa0", 2 * 3 * kPiece), repeat("a\xc2\xa0", 2 * 3 * kPiece)},
        {"JustShortEnoughToStayWhole", unbroken(kLongLine), unbroken(kLongLine)},
    };
    for (const auto& c : cases) {
        TailTextBox box(nullptr);
        box.setTailText(c.given);
        EXPECT_TRUE(sameText(box.tailText(), c.given)) << c.name;
        EXPECT_LE(longestParagraph(box), kLongLine) << c.name;
        EXPECT_TRUE(sameText(editedText(box), c.read)) << c.name;
    }
}

TEST(TailTextBoxLongLines, PiecesEndWhereALineMayBreakAndNeverInsideACharacter) {
    struct Case {
        const char* name;
        std::string line;
        std::function<bool(const QString&, qsizetype)> good;
    } cases[] = {
        {"AfterASpace", repeat("tail sig ", 2 * kPiece),
         [](const QString& s, qsizetype at) { return s[at - 1] == u' ' && at > kPiece / 2; }},
        {"NoBreakAtAll", unbroken(2 * kPiece),
         [](const QString&, qsizetype at) { return at == kPiece; }},
        {"SurrogatePairs", unbroken(kPiece - 1) + repeat("😀", 4 * kPiece),
         [](const QString& s, qsizetype at) { return !s[at - 1].isHighSurrogate(); }},
        {"CombiningMarks", repeat("e\xcc\x81", 3 * 2 * kPiece),
         [](const QString& s, qsizetype at) { return s[at] == u'e'; }},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromStdString(c.line);
        const qsizetype at = TailTextBox::pieceLength(line);
        EXPECT_GT(at, 0) << c.name;
        EXPECT_LE(at, kPiece) << c.name;
        EXPECT_TRUE(c.good(line, at)) << c.name << " cut at " << at;
    }
}

// Keys at the place where the first piece of a three-piece line ends and the second
// begins; the caret on either side of it, which is one place of the line.
TEST(TailTextBoxLongLines, KeysAtAPieceEdgeActOnTheLine) {
    const std::string line = unbroken(3 * kPiece);
    const std::size_t edge = kPiece; // the line's offset there
    auto with = [&](std::size_t at, std::size_t erase, const std::string& insert) {
        return std::string(line).replace(at, erase, insert);
    };
    auto keys = [](std::vector<QKeyCombination> keys) {
        return [keys](TailTextBox& box) {
            for (auto key : keys)
                QTest::keyClick(&box, key.key(), key.keyboardModifiers());
        };
    };
    enum Side { EndOfPiece, StartOfNext };
    struct Case {
        const char* name;
        Side side;
        std::function<void(TailTextBox&)> press;
        std::string expected;
    } cases[] = {
        {"BackspaceDeletesTheCharacterBefore", StartOfNext, keys({Qt::Key_Backspace}),
         with(edge - 1, 1, "")},
        {"DeleteDeletesTheCharacterAfter", EndOfPiece, keys({Qt::Key_Delete}), with(edge, 1, "")},
        {"EnterBreaksTheLine", StartOfNext, keys({Qt::Key_Return}), with(edge, 0, "\r\n")},
        {"EnterAtTheEndOfAPiece", EndOfPiece, keys({Qt::Key_Return}), with(edge, 0, "\r\n")},
        {"TypingGoesIntoTheLine", StartOfNext, keys({Qt::Key_X, Qt::Key_Y}), with(edge, 0, "xy")},
        {"RightStepsOneCharacter", EndOfPiece, keys({Qt::Key_Right, Qt::Key_X}),
         with(edge + 1, 0, "x")},
        {"LeftStepsOneCharacter", StartOfNext, keys({Qt::Key_Left, Qt::Key_X}),
         with(edge - 1, 0, "x")},
        {"ShiftLeftSelectsOneCharacter", StartOfNext,
         keys({Qt::ShiftModifier | Qt::Key_Left, Qt::Key_Delete}), with(edge - 1, 1, "")},
        {"ShiftRightSelectsOneCharacter", EndOfPiece,
         keys({Qt::ShiftModifier | Qt::Key_Right, Qt::Key_Delete}), with(edge, 1, "")},
    };
    for (const auto& c : cases) {
        TailTextBox box(nullptr);
        box.setTailText(line);
        ASSERT_EQ(box.blockCount(), 3) << c.name;
        select(box, c.side == StartOfNext ? paragraph(box, 1) : paragraph(box, 1) - 1);
        c.press(box);
        EXPECT_TRUE(sameText(box.tailText(), c.expected)) << c.name;
        undo(box);
        EXPECT_TRUE(sameText(box.tailText(), line)) << c.name << ", undone";
    }
}

// Selections that begin where a paragraph begins and go over a paragraph end:
// Qt gives the paragraph that then begins there the mark of the last one.
TEST(TailTextBoxLongLines, ReplacingASelectionKeepsTheLineEndsAroundIt) {
    const std::string line = unbroken(3 * kPiece);
    const std::string text = "x\r\n" + line + "\r\nlast";
    const std::size_t lineAt = 3; // the line's offset in the text
    auto with = [&](std::size_t from, std::size_t to, const std::string& insert) {
        return std::string(text).replace(from, to - from, insert);
    };
    // Paragraphs: "x", the line's three pieces, "last".
    struct Case {
        const char* name;
        int fromParagraph, fromOffset, toParagraph, toOffset; // the selection
        std::function<void(TailTextBox&)> press;
        std::string expected;
    } cases[] = {
        {"FromTheLinesStartIntoAPiece", 1, 0, 2, 5,
         [](TailTextBox& b) { QTest::keyClick(&b, Qt::Key_Delete); },
         with(lineAt, lineAt + kPiece + 5, "")},
        {"FromAPiecesStartIntoTheNextLine", 2, 0, 4, 2,
         [](TailTextBox& b) { QTest::keyClick(&b, Qt::Key_Delete); },
         with(lineAt + kPiece, lineAt + 3 * kPiece + 4, "")},
        {"AWholePieceTypedOver", 2, 0, 3, 0, [](TailTextBox& b) { QTest::keyClicks(&b, "ab"); },
         with(lineAt + kPiece, lineAt + 2 * kPiece, "ab")},
        {"FromAPiecesStartEnterOver", 2, 0, 3, 7,
         [](TailTextBox& b) { QTest::keyClick(&b, Qt::Key_Return); },
         with(lineAt + kPiece, lineAt + 2 * kPiece + 7, "\r\n")},
        {"FromTheLinesStartCut", 1, 0, 3, 0, [](TailTextBox& b) { b.cut(); },
         with(lineAt, lineAt + 2 * kPiece, "")},
        {"FromTheLinesStartPastedOver", 1, 0, 2, 1,
         [](TailTextBox& b) {
             QGuiApplication::clipboard()->setText(QStringLiteral("p"));
             b.paste();
         },
         with(lineAt, lineAt + kPiece + 1, "p")},
    };
    for (const auto& c : cases) {
        TailTextBox box(nullptr);
        box.setTailText(text);
        ASSERT_EQ(box.blockCount(), 5) << c.name;
        select(box, paragraph(box, c.toParagraph) + c.toOffset,
               paragraph(box, c.fromParagraph) + c.fromOffset);
        c.press(box);
        EXPECT_TRUE(sameText(box.tailText(), c.expected)) << c.name;
        EXPECT_FALSE(hasEmptyParagraph(box)) << c.name;
        undo(box);
        EXPECT_TRUE(sameText(box.tailText(), text)) << c.name << ", undone";
        redo(box);
        EXPECT_TRUE(sameText(box.tailText(), c.expected)) << c.name << ", redone";
    }
}

// An input method's pre-edit makes Qt report its whole paragraph as changed, the
// start of the next piece with it: only the line ends a commit adds begin lines.
TEST(TailTextBoxLongLines, InputMethodsTypeIntoTheLine) {
    const std::string line = unbroken(3 * kPiece);
    const std::size_t at = 10; // amid the first piece
    auto with = [&](const std::string& insert) { return std::string(line).insert(at, insert); };
    // An input method's event: its pre-edit, shown with the caret at its end, and its
    // commit; both empty is what an input method sends when it is reset.
    struct Ime {
        QString preedit, commit;
    };
    struct Case {
        const char* name;
        std::vector<Ime> events;
        std::string expected;
        std::size_t caret = at; // the line's offset
    } cases[] = {
        {"CommitOnly", {{"", "中"}}, with("中")},
        {"PreeditThenCommit", {{"zh", ""}, {"", "中"}}, with("中")},
        {"DeadKeyComposed", {{"´", ""}, {"", "é"}}, with("é")},
        {"PreeditCancelled", {{"zh", ""}, {"", ""}}, line},
        {"EmptyEvent", {{"", ""}}, line},
        {"CommitWithALineEnd", {{"", "a\nb"}}, with("a\r\nb")},
        {"CommitWithLineEndsInTheSecondPiece",
         {{"", "a\r\nb\nc"}},
         std::string(line).insert(kPiece + 10, "a\r\nb\r\nc"),
         kPiece + 10},
    };
    for (const auto& c : cases) {
        TailTextBox box(nullptr);
        box.setTailText(line);
        ASSERT_EQ(box.blockCount(), 3) << c.name;
        select(box, static_cast<int>(c.caret + c.caret / kPiece)); // a piece's end counts
        for (const Ime& ime : c.events) {
            QInputMethodEvent event(ime.preedit,
                                    {{QInputMethodEvent::Cursor, int(ime.preedit.size()), 1, {}}});
            event.setCommitString(ime.commit);
            QApplication::sendEvent(&box, &event);
        }
        EXPECT_TRUE(sameText(editedText(box), c.expected)) << c.name;
    }
}

// A word step from amid a word that runs over a piece's end goes on as in one line.
TEST(TailTextBoxLongLines, WordStepsGoOverPieceEnds) {
    const std::string words = unbroken(kPiece + 100) + " " + unbroken(2 * kPiece - 101);
    const std::string blob = unbroken(3 * kPiece);
    const auto second = kPiece + 101; // where the second word of `words` begins
    struct Case {
        const char* name;
        const std::string& line;
        std::size_t from; // the caret's offset in the line
        QKeyCombination key;
        std::string expected; // after the step, "x" typed or Delete pressed
    } cases[] = {
        {"RightToTheNextWord", words, 10, Qt::ControlModifier | Qt::Key_Right,
         std::string(words).insert(second, "x")},
        {"LeftToTheWordsStart", words, kPiece + 50, Qt::ControlModifier | Qt::Key_Left,
         "x" + words},
        {"RightOverTwoPieceEnds", blob, 10, Qt::ControlModifier | Qt::Key_Right, blob + "x"},
        {"LeftOverTwoPieceEnds", blob, 2 * kPiece + 10, Qt::ControlModifier | Qt::Key_Left,
         "x" + blob},
        {"RightFromAPiecesEnd", blob, kPiece, Qt::ControlModifier | Qt::Key_Right, blob + "x"},
        {"ShiftRightSelects", words, 10, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Right,
         std::string(words).erase(10, second - 10)},
        {"ShiftLeftSelects", words, kPiece + 50,
         Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Left, words.substr(kPiece + 50)},
    };
    for (const auto& c : cases) {
        TailTextBox box(nullptr);
        box.setTailText(c.line);
        ASSERT_EQ(box.blockCount(), 3) << c.name;
        const int edges = c.from >= 2 * kPiece ? 2 : c.from > kPiece ? 1 : 0;
        select(box, static_cast<int>(c.from) + edges);
        QTest::keyClick(&box, c.key.key(), c.key.keyboardModifiers());
        if (c.key.keyboardModifiers() & Qt::ShiftModifier)
            QTest::keyClick(&box, Qt::Key_Delete);
        else
            QTest::keyClick(&box, Qt::Key_X);
        EXPECT_TRUE(sameText(box.tailText(), c.expected)) << c.name;
    }
}

TEST(TailTextBoxLongLines, EnterAmidAPieceStartsALineThatKeepsItsOtherPieces) {
    const std::string line = unbroken(4 * kPiece);
    TailTextBox box(nullptr);
    box.setTailText(line);
    select(box, paragraph(box, 1) + 10);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_TRUE(
        sameText(box.tailText(), line.substr(0, kPiece + 10) + "\r\n" + line.substr(kPiece + 10)));
    // Both halves are still lines in pieces: a second Enter further on splits only its own.
    select(box, paragraph(box, 4) + 1);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_TRUE(sameText(box.tailText(), line.substr(0, kPiece + 10) + "\r\n" +
                                             line.substr(kPiece + 10, 2 * kPiece - 9) + "\r\n" +
                                             line.substr(3 * kPiece + 1)));
}

TEST(TailTextBoxLongLines, CopiesAndCutsGiveTheLineWithoutBreaks) {
    const std::string line = unbroken(3 * kPiece);
    TailTextBox box(nullptr);
    box.setTailText("x\r\n" + line);
    // From before the line end ahead of the line to amid its third piece.
    select(box, paragraph(box, 3) + 5, 1);
    const std::string selected = "\n" + line.substr(0, 2 * kPiece + 5);
    box.copy();
    EXPECT_TRUE(sameText(QGuiApplication::clipboard()->text().toStdString(), selected));
    box.cut();
    EXPECT_TRUE(sameText(QGuiApplication::clipboard()->text().toStdString(), selected));
    EXPECT_TRUE(sameText(box.tailText(), "x" + line.substr(2 * kPiece + 5)));
}

TEST(TailTextBoxLongLines, APastedLongLineIsSplitAndUndoneAsOneStep) {
    const std::string before = "one\r\ntwo";
    const std::string pasted = unbroken(250'000);
    TailTextBox box(nullptr);
    box.setTailText(before);
    select(box, 4); // before "two"
    QGuiApplication::clipboard()->setText(QString::fromStdString(pasted + "\n"));
    box.paste();
    const std::string after = "one\r\n" + pasted + "\r\ntwo";
    EXPECT_TRUE(sameText(box.tailText(), after));
    EXPECT_LE(longestParagraph(box), kLongLine);
    undo(box);
    EXPECT_TRUE(sameText(box.tailText(), before));
    redo(box);
    EXPECT_TRUE(sameText(box.tailText(), after));
}

TEST(TailTextBoxLongLines, ALineThatGrowsLongIsSplitAndUndoneWithTheEdit) {
    const std::string line = unbroken(kLongLine);
    TailTextBox box(nullptr);
    box.setTailText(line);
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, "xy");
    EXPECT_TRUE(sameText(box.tailText(), line + "xy"));
    EXPECT_GT(box.blockCount(), 1);
    EXPECT_LE(longestParagraph(box), kLongLine);
    // Typing is one step and the split another: Qt keeps a typed character's step apart.
    for (int steps = 0; steps < 4 && box.document()->isUndoAvailable(); ++steps)
        undo(box);
    EXPECT_TRUE(sameText(box.tailText(), line));
    EXPECT_EQ(box.blockCount(), 1);
}

TEST(TailTextBoxLongLines, DeletingAWholePieceLeavesNoEmptyLine) {
    const std::string line = unbroken(3 * kPiece);
    TailTextBox box(nullptr);
    box.setTailText(line);
    select(box, paragraph(box, 2) - 1, paragraph(box, 1)); // its characters, not its edges
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_TRUE(sameText(box.tailText(), line.substr(0, kPiece) + line.substr(2 * kPiece)));
    EXPECT_EQ(box.blockCount(), 2);
    undo(box);
    EXPECT_TRUE(sameText(box.tailText(), line));
}

} // namespace
} // namespace tail
