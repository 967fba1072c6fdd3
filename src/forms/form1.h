#pragma once
// The main window's handlers: the load and unload that read and write the data
// files, the slot commands, the hotkey poller's timer, the tray.
#include "app_title.h"
#include "forms/form2.h"
#include "forms/form4.h"
#include "platform/desktop.h"
#include "platform/window_system.h"
#include "slots/hotkey_poller.h"
#include "slots/slot_commands.h"
#include "store/data_folder.h"
#include "store/web_settings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tail {

// The tray icon's tip. It names the program: Windows 11 puts a new icon among the
// others in the notification area's overflow, where the tip tells them apart.
inline constexpr auto kTrayTipText = joinText(kAppTitleText, "：已最小化到托盘");
inline constexpr std::string_view kTrayTip = kTrayTipText.view();

class Form1 : public WindowHandler {
  public:
    Form1(Desktop desktop, WindowSystem& windows, const WebAddresses& addresses);
    ~Form1() override;

    // Loads the window with the slots of the data folder and shows it. When a tail
    // file cannot be read the window is not shown: the user is told why and the
    // program ends with code 1; returns false.
    bool show(const std::string& dataFolder);
    bool loaded() const { return window_ != nullptr; }
    Window* window() { return window_; }
    HotkeyPoller* poller() { return poller_.get(); }
    // The help and signature page windows, each shown at most once.
    Form2& form2() { return form2_; }
    Form4& form4() { return form4_; }

    // Writes the slots and the options to their files now, as the close does;
    // returns the files that could not be written. Nothing before a load succeeded.
    std::vector<FileProblem> saveFiles();
    // Another start of the program gave way to this one: the window comes back
    // from the tray or the taskbar, to the front, with the focus; a main window that
    // was closed while another window stayed open is loaded anew from the files its
    // close wrote. Then `cameForward` runs; also at once while the splash is about
    // to show the window, or while a message says that a tail file cannot be read
    // (the message stays in front alone). During the close it waits for the close
    // to end; a program that ends there never runs it.
    void comeForward(const std::function<void()>& cameForward);

    void onLoad(Window& window) override;
    void onUnload() override;
    void onClick(std::string_view control) override;
    void onTimer(std::string_view timer) override;
    void onChange(std::string_view control) override;
    void onResize() override;
    void onTrayIcon(TrayMouse event) override;

    // Shows the tray icon and hides the window; a desktop without a notification
    // area keeps the window minimised on its taskbar instead.
    void WindowStyle();

    // Where the window stood at its last resize notification, in twips.
    int SavedTop = 0, SavedLeft = 0;

  private:
    void restoreByDoubleClick();
    void openFromTray(); // F01
    void exitFromTray(); // F02
    void tellSaveProblems(const std::vector<FileProblem>& problems);
    void attachSkin();

    Desktop desktop_;
    WindowSystem& windows_;
    const WebAddresses& addresses_;
    std::string dataFolder_;
    Form2 form2_;
    Form4 form4_;
    // Loaded once, by the first load; it stays loaded while the program runs.
    std::unique_ptr<SkinLibrary> skin_;
    Window* window_ = nullptr;
    // Made once the load has read the files: no key is watched before.
    std::unique_ptr<HotkeyPoller> poller_;
    PasteIn pasteIn_{desktop_.clipboard, desktop_.shell, windows_};
    // A tail file that stopped the start; nothing is saved at the unload then.
    std::optional<FileProblem> loadProblem_;
    // From the start of the close (or of the tray menu's exit) to its end. A message
    // about the files may be up meanwhile, and other starts knock.
    bool closing_ = false;
    std::vector<std::function<void()>> startsWaiting_;
};

} // namespace tail
