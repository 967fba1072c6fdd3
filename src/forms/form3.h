#pragma once
// The splash window's handlers: its picture links to the homepage; three
// seconds after its load it closes and hands over to the main window.
#include "platform/window_system.h"
#include "store/web_settings.h"

#include <functional>

namespace tail {

class Shell;

class Form3 : public WindowHandler {
  public:
    // `handOver` loads and shows the main window; it runs once the splash is gone.
    Form3(Shell& shell, const WebAddresses& addresses, std::function<void()> handOver);

    void onLoad(Window& window) override;
    void onUnload() override { window_ = nullptr; }
    void onClick(std::string_view control) override;
    void onTimer(std::string_view timer) override;
    void onMouseDown(std::string_view control, int buttons) override;
    void onMouseMove(std::string_view control, int buttons) override;

  private:
    Shell& shell_;
    const WebAddresses& addresses_;
    std::function<void()> handOver_;
    Window* window_ = nullptr;
};

} // namespace tail
