#pragma once
// Qt widgets that behave like the program's controls where Qt's own differ.
#include <QPlainTextEdit>
#include <QStringView>
#include <QTextBlock>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tail {

// A multi-line text box whose text has CR LF line ends, as the tail files and
// other desktops have them. It hands back exactly the text it was given until
// the user edits it, so a lone CR or LF inside a line survives a round trip.
// It never holds a NUL, as a Windows edit box cannot: one saved would make the
// tail file unreadable at the next start. Given, typed, pasted or dropped NULs
// are dropped.
//
// Qt lays out a paragraph as a whole, on the UI thread, at every change to it; a
// paragraph without places to break a line costs it time with the square of its
// length (a 1 MB one-line text took minutes). So a line longer than kLongLine is
// held in pieces of at most kPiece characters, each a paragraph of the document
// marked as continuing the one before it: it shows as one line wrapped in the box,
// with an early wrap where a piece ends. The marks are the box's own: text(),
// copies and drags give the line whole, and editing keys step and delete over a
// piece's end as over any other place in the line.
class TailTextBox : public QPlainTextEdit {
  public:
    static constexpr int kPiece = 4096;
    static constexpr int kLongLine = 2 * kPiece;

    explicit TailTextBox(QWidget* parent);
    void setTailText(std::string_view text);
    std::string tailText() const;
    // `changed` runs once for each change of the text, the user's edits and
    // setTailText alike, with the new text in place.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    // How many characters of a line longer than kPiece go into its first piece:
    // up to the last place where a line may break within kPiece characters (in its
    // second half), else up to the last character boundary there.
    static qsizetype pieceLength(QStringView line);

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    // Paste and drag and drop both insert through here.
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Its undo and redo are told apart from the user's changes.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // A change made by the user, to be settled once the document is done with it.
    struct Edit {
        int from, added;
        bool wasPiece; // the paragraph that began at `from` continued a line
    };
    void keyPress(QKeyEvent* event);
    // A word step in a line in pieces: taken as in one line, over the pieces' ends.
    bool wordStep(QKeyEvent* event);
    // Where a word step from `position` lands, or -1 when no piece's end is in its way.
    int nextWord(int position) const;
    int previousWord(int position) const;
    // Puts `text` at the cursor, its long lines in pieces.
    void insertLines(QTextCursor& cursor, QStringView text);
    template <class F> void replay(F&& undoOrRedo);
    void changing(int from, int removed, int added);
    void updatePieces(int from, int removed, int added);
    bool wasPiece(int position) const;
    // After a user's change, in its undo step: a paragraph end the change did not
    // touch keeps its kind (Qt gives a paragraph whose start was removed the mark of
    // the next one), new paragraphs begin lines, a paragraph that grew past
    // kLongLine is split and an empty piece is joined to its neighbour.
    void settle();

    std::string given_;
    bool edited_ = false;
    std::vector<int> pieces_; // where the paragraphs that continue a line begin
    std::optional<Edit> edit_;
    bool own_ = false;       // the box's own changes to its document
    bool replaying_ = false; // an undo or redo
    // Where the change under way puts line ends (Enter, an input method's commit): the
    // paragraphs that begin after `from`, up to `to`, begin lines.
    struct Span {
        int from, to;
    };
    std::optional<Span> newLines_;
    std::function<void()> changed_;
};

} // namespace tail
