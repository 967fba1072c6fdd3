#pragma once
// The signature page window's handlers: its load sends the browser to the
// signature page; "用浏览器打开" opens the same page in the user's browser, for a page
// whose scripts the built-in browser cannot run; "关闭" destroys the window and the
// page with it. A page that cannot be shown is told of; the program goes on.
#include "forms/secondary_window.h"
#include "store/web_settings.h"

namespace tail {

class Shell;

// The signature page window could not be opened, or its browser went.
std::string signaturePageProblemMessage(std::string_view why);

class Form4 : public SecondaryWindow {
  public:
    Form4(Shell& shell, WindowSystem& windows, const WebAddresses& addresses);

    // Opens the window (see SecondaryWindow::open); a browser that cannot be made is
    // told of, and the main window and its edits stay.
    void openPage();

    void onClick(std::string_view control) override;
    void onBrowserEnded(std::string_view why) override;

  private:
    void loaded(Window& window) override;

    Shell& shell_;
    const WebAddresses& addresses_;
};

} // namespace tail
