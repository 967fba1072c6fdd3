#pragma once
#include "common/web_address.h"
#include "platform/window_system.h"
#include "slots/hotkey_poller.h"

#include <memory>

namespace tail {

class Desktop;

// The main window's handlers.
class Form1 : public WindowHandler {
  public:
    Form1(Desktop& desktop, WindowSystem& windows, WebAddresses addresses);

    // Loads and shows the window.
    void show();
    bool loaded() const { return window_ != nullptr; }
    Window* window() { return window_; }
    HotkeyPoller* poller() { return poller_.get(); }

    void onLoad(Window& window) override;
    void onUnload() override;
    void onClick(std::string_view control) override;
    void onTimer(std::string_view timer) override;

  private:
    Desktop& desktop_;
    WindowSystem& windows_;
    WebAddresses addresses_;
    Window* window_ = nullptr;
    std::unique_ptr<HotkeyPoller> poller_;
};

} // namespace tail
