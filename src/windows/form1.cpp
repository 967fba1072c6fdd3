/*
 * Fills the main window from the tail and options files when it loads and writes both back when it
 * unloads. show() triggers the load, and onLoad leaves either a filled window or a loadProblem_,
 * which show() turns into a message and exit code 1. In between, timer ticks drive the poller that
 * onLoad made and onUnload drops.
 */
#include "windows/form1.h"

#include "platform/desktop.h"
#include "store/options.h"
#include "store/tail_files.h"
#include "store/web_settings.h"
#include "windows/form1_def.h"

namespace tail {

Form1::Form1(Desktop& desktop, WindowSystem& windows, WebAddresses addresses)
    : desktop_(desktop), windows_(windows), addresses_(std::move(addresses)) {}

std::string Form1::dataFolder() const {
    return dataFolderOf(desktop_.programFolder());
}

bool Form1::show() {
    if (!window_)
        windows_.load(kForm1, *this);
    if (loadProblem_) {
        desktop_.messageBox(loadProblemMessage(*loadProblem_), kAppTitle);
        windows_.exit(1);
        return false;
    }
    if (window_)
        window_->show();
    return window_ != nullptr;
}

void Form1::onLoad(Window& window) {
    window_ = &window;
    poller_ = std::make_unique<HotkeyPoller>(desktop_, windows_, window);
    const std::string folder = dataFolder();
    loadProblem_ = LoadTailFiles(window, folder);
    if (loadProblem_)
        return;
    const std::string ini = optionsFilePath(folder);
    const auto read = LoadOptions(window, ini);
    IniCheck1 = read[0];
    IniCheck2 = read[1];
    IniCheck3 = read[2];
    LoadWebAddresses(ini, addresses_);
}

void Form1::onUnload() {
    // After a failed load, the boxes of the unread file and of the slots after it were never
    // filled; saving them would replace the user's files.
    if (window_ && !loadProblem_) {
        const std::string folder = dataFolder();
        std::vector<FileProblem> problems = SaveTailFiles(*window_, folder);
        const std::string ini = optionsFilePath(folder);
        if (auto reason = SaveOptions(*window_, ini))
            problems.push_back({ini, *reason});
        if (!problems.empty())
            desktop_.messageBox(saveProblemsMessage(problems), kAppTitle);
    }
    poller_.reset();
    window_ = nullptr;
}

void Form1::onClick(std::string_view control) {
    // The constructor takes its addresses unchecked, so the check is made here, before the desktop
    // gets one.
    if (control == "Command1" && isWebAddress(addresses_.homepage))
        desktop_.openUrl(addresses_.homepage);
}

void Form1::onTimer(std::string_view timer) {
    if (timer == "Timer2" && poller_)
        poller_->tick();
}

} // namespace tail
