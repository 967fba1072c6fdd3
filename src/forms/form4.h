#pragma once
// The signature page window's handlers: its load sends the browser to the
// signature page; "用浏览器打开" opens the same page in the user's browser, for a page
// whose scripts the built-in browser cannot run; "关闭" destroys the window and the
// page with it.
#include "forms/secondary_window.h"
#include "store/web_settings.h"

namespace tail {

class Desktop;

class Form4 : public SecondaryWindow {
  public:
    Form4(Desktop& desktop, WindowSystem& windows, const WebAddresses& addresses);

    void onClick(std::string_view control) override;

  private:
    void loaded(Window& window) override;

    Desktop& desktop_;
    const WebAddresses& addresses_;
};

} // namespace tail
