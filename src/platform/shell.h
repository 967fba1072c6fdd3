#pragma once
// What the program tells the user and whoever watches it, and the user's browser.
#include "base/web_address.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace tail {

class Shell {
  public:
    virtual ~Shell() = default;

    // Opens a web address in the user's browser.
    virtual void openUrl(const WebAddress& url) = 0;
    // A modal message box with an OK button.
    virtual void messageBox(std::string_view text, std::string_view caption) = 0;
    // Tells the user of something that changes what they see, and that they can do
    // nothing about at the moment: a message box with an OK button that the caller
    // does not wait for (the keys keep working while it is up). Each text is told
    // once a run; a later call with the same text does nothing.
    void notice(std::string_view text, std::string_view caption);
    // A quiet note for whoever watches the program (stderr, the debugger's
    // output); never a dialog.
    virtual void note(std::string_view text) = 0;

  protected:
    // Shows a notice and returns at once.
    virtual void showNotice(std::string_view text, std::string_view caption) = 0;

  private:
    std::set<std::string, std::less<>> noticed_;
};

} // namespace tail
