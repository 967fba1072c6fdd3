#pragma once
// The signature page window's handlers: its load sends the browser to the
// signature page; "关闭" destroys the window and the page with it.
#include "forms/secondary_window.h"
#include "store/web_address.h"

namespace tail {

class Form4 : public SecondaryWindow {
  public:
    Form4(WindowSystem& windows, const WebAddresses& addresses);

    void onClick(std::string_view control) override;

  private:
    void loaded(Window& window) override;

    const WebAddresses& addresses_;
};

} // namespace tail
