#pragma once
// Qt widgets that behave like the program's controls where Qt's own differ.
#include <QPlainTextEdit>
#include <string>
#include <string_view>

namespace tail {

// A multi-line text box whose text has CR LF line ends, as the tail files and
// other desktops have them. It hands back exactly the text it was given until
// the user edits it, so a lone CR or LF inside a line survives a round trip.
class TailTextBox : public QPlainTextEdit {
  public:
    explicit TailTextBox(QWidget* parent);
    void setTailText(std::string_view text);
    std::string tailText() const;

  private:
    std::string given_;
    bool edited_ = false;
};

} // namespace tail
