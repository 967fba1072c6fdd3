#pragma once
// Qt widgets that behave like the program's controls where Qt's own differ.
#include <QPlainTextEdit>
#include <functional>
#include <string>
#include <string_view>

namespace tail {

// A multi-line text box whose text has CR LF line ends, as the tail files and
// other desktops have them. It hands back exactly the text it was given until
// the user edits it, so a lone CR or LF inside a line survives a round trip.
// It never holds a NUL, as a Windows edit box cannot: one saved would make the
// tail file unreadable at the next start. Given, typed, pasted or dropped NULs
// are dropped.
class TailTextBox : public QPlainTextEdit {
  public:
    explicit TailTextBox(QWidget* parent);
    void setTailText(std::string_view text);
    std::string tailText() const;
    // `changed` runs once for each change of the text, the user's edits and
    // setTailText alike, with the new text in place.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

  protected:
    // Paste and drag and drop both insert through here.
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    std::string given_;
    bool edited_ = false;
    bool setting_ = false; // setPlainText may tell of more than one change
    std::function<void()> changed_;
};

} // namespace tail
