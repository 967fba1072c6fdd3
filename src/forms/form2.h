#pragma once
// The help window's handlers: two links that open in the browser, "关闭".
#include "forms/secondary_window.h"
#include "store/web_settings.h"

#include <string>

namespace tail {

class Shell;

class Form2 : public SecondaryWindow {
  public:
    // `dataFolder` is the data folder in use, shown in the window; it is read when the
    // window loads.
    Form2(Shell& shell, WindowSystem& windows, const WebAddresses& addresses,
          const std::string& dataFolder);

    void onClick(std::string_view control) override;
    void onMouseDown(std::string_view control, int buttons) override;
    void onMouseMove(std::string_view control, int buttons) override;

  private:
    void loaded(Window& window) override;
    // The address a link label opens, or nullptr for any other control.
    const WebAddress* linkOf(std::string_view control) const;

    Shell& shell_;
    const WebAddresses& addresses_;
    const std::string& dataFolder_;
};

} // namespace tail
