#pragma once
// The shell on Windows: message boxes, notices on threads of their own, the user's
// browser through ShellExecute, notes to the debugger's output.
#include "platform/shell.h"
#include "platform/win32/notice_box.h"

#include <memory>
#include <vector>

namespace tail {

class Win32Shell : public Shell {
  public:
    void openUrl(const WebAddress& url) override;
    void messageBox(std::string_view text, std::string_view caption) override;
    void note(std::string_view text) override;

  protected:
    // A message box on a thread of its own; taken down when the program ends.
    void showNotice(std::string_view text, std::string_view caption) override;

  private:
    std::vector<std::unique_ptr<win32::NoticeBox>> notices_;
};

} // namespace tail
