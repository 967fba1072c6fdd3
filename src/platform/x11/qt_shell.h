#pragma once
// The shell of a Qt desktop, whatever its display protocol: Qt's message boxes, the
// desktop's URL opener, notes on the error output.
#include "platform/shell.h"

namespace tail {

class QtShell : public Shell {
  public:
    void openUrl(const WebAddress& url) override;
    void messageBox(std::string_view text, std::string_view caption) override;
    void note(std::string_view text) override;

  protected:
    // A message box that is not modal: it goes away with its OK button.
    void showNotice(std::string_view text, std::string_view caption) override;
};

} // namespace tail
