#pragma once
#include "platform/window_system.h"
#include "slots/hotkey_poller.h"
#include "store/data_folder.h"
#include "store/web_address.h"

#include <memory>
#include <optional>
#include <string>

namespace tail {

class Desktop;

// The main window's handlers.
class Form1 : public WindowHandler {
  public:
    Form1(Desktop& desktop, WindowSystem& windows, WebAddresses addresses);

    // Loads and shows the window. When a tail file cannot be read the window is not
    // shown: the user is told why and the program ends with code 1; returns false.
    bool show();
    bool loaded() const { return window_ != nullptr; }
    Window* window() { return window_; }
    HotkeyPoller* poller() { return poller_.get(); }

    void onLoad(Window& window) override;
    void onUnload() override;
    void onClick(std::string_view control) override;
    void onTimer(std::string_view timer) override;

    // The option texts that the load read from the options file.
    std::string IniCheck1, IniCheck2, IniCheck3;

  private:
    std::string dataFolder() const;

    Desktop& desktop_;
    WindowSystem& windows_;
    WebAddresses addresses_;
    Window* window_ = nullptr;
    std::unique_ptr<HotkeyPoller> poller_;
    // A tail file that stopped the start; nothing is saved at the unload then.
    std::optional<FileProblem> loadProblem_;
};

} // namespace tail
