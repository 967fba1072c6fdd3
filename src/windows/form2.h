#pragma once
// The help window's handlers: two links that open in the browser, "关闭".
#include "store/web_address.h"
#include "windows/secondary_window.h"

namespace tail {

class Desktop;

class Form2 : public SecondaryWindow {
  public:
    Form2(Desktop& desktop, WindowSystem& windows, const WebAddresses& addresses);

    void onClick(std::string_view control) override;
    void onMouseDown(std::string_view control, int buttons) override;
    void onMouseMove(std::string_view control, int buttons) override;

  private:
    void loaded(Window& window) override;
    // The address a link label opens, or nullptr for any other control.
    const std::string* linkOf(std::string_view control) const;

    Desktop& desktop_;
    const WebAddresses& addresses_;
};

} // namespace tail
