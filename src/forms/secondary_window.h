#pragma once
// A window that exists at most once and lives apart from the main window: the
// help and signature page windows.
#include "platform/window_system.h"

namespace tail {

class SecondaryWindow : public WindowHandler {
  public:
    SecondaryWindow(WindowSystem& windows, const WindowDef& def) : windows_(windows), def_(def) {}

    // Loads and shows the window; an open one comes to the front instead, as it
    // stands: its load does not run again.
    void open() {
        if (!window_) {
            windows_.load(def_, *this).show();
        } else if (window_->state() == WindowState::Normal) {
            window_->show();
        } else {
            window_->restore();
        }
    }
    bool isOpen() const { return window_ != nullptr; }
    Window* window() { return window_; }

    void onLoad(Window& window) override {
        window_ = &window;
        loaded(window);
    }
    void onUnload() override { window_ = nullptr; }

  protected:
    // What the window's own load does.
    virtual void loaded(Window& /*window*/) {}

  private:
    WindowSystem& windows_;
    const WindowDef& def_;
    Window* window_ = nullptr;
};

} // namespace tail
