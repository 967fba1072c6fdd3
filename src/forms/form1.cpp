#include "forms/form1.h"

#include "app_title.h"
#include "forms/form1_def.h"
#include "platform/desktop.h"
#include "store/options.h"
#include "store/tail_files.h"

#include <utility>

namespace tail {

Form1::Form1(Desktop desktop, WindowSystem& windows, const WebAddresses& addresses)
    : desktop_(desktop), windows_(windows), addresses_(addresses),
      form2_(desktop.shell, windows, addresses, dataFolder_),
      form4_(desktop.shell, windows, addresses) {}

Form1::~Form1() = default;

bool Form1::show(const std::string& dataFolder) {
    if (!window_) {
        dataFolder_ = dataFolder;
        windows_.load(kForm1, *this);
    }
    if (loadProblem_) {
        desktop_.shell.messageBox(loadProblemMessage(*loadProblem_), kAppTitle);
        windows_.exit(1);
        return false;
    }
    if (window_)
        window_->show();
    return window_ != nullptr;
}

void Form1::attachSkin() {
    if (skin_)
        return;
    const std::optional<std::string> program = desktop_.folders.programFolder();
    const std::string folder = program ? skinFolderFor(*program, dataFolder_) : dataFolder_;
    std::string why;
    skin_ = desktop_.skins.loadSkinLibrary(skinLibraryPath(folder), why);
    if (!skin_) {
        // The windows keep the desktop's own look; nothing else depends on the skin.
        desktop_.shell.note("the windows are not skinned: " + why);
        desktop_.shell.notice(skinNotLoadedMessage(why), kAppTitle);
        return;
    }
    skin_->attach();
    skin_->attachEx(skinFilePath(folder), "");
}

void Form1::onLoad(Window& window) {
    window_ = &window;
    attachSkin();
    loadProblem_ = LoadTailFiles(window, dataFolder_);
    if (loadProblem_) {
        // The keys stay unwatched behind the message that the start failed.
        window.setEnabled(kPollerTimer, false);
        return;
    }
    const std::string ini = optionsFilePath(dataFolder_);
    LoadOptions(window, ini);
    poller_ = std::make_unique<HotkeyPoller>(desktop_.keys, desktop_.clipboard, desktop_.injection,
                                             desktop_.shell, windows_, window, kPollerTimer);
}

std::vector<FileProblem> Form1::saveFiles() {
    if (!window_ || loadProblem_)
        return {};
    std::vector<FileProblem> problems = SaveTailFiles(*window_, dataFolder_);
    const std::string ini = optionsFilePath(dataFolder_);
    if (auto reason = SaveOptions(*window_, ini))
        problems.push_back({ini, *reason});
    return problems;
}

void Form1::tellSaveProblems(const std::vector<FileProblem>& problems) {
    if (!problems.empty())
        desktop_.shell.messageBox(saveProblemsMessage(problems), kAppTitle);
}

void Form1::onUnload() {
    closing_ = true;
    pasteIn_.giveUp(); // a paste-in's text that has not come in stays out
    tellSaveProblems(saveFiles());
    if (window_)
        window_->removeTrayIcon();
    poller_.reset();
    window_ = nullptr;
    closing_ = false;
    // Starts that knocked during the close: when the program goes on, with the help or
    // signature window open, the main window is loaded anew for them; otherwise the
    // program ends here unanswered, and they take the folder once it has.
    if (!startsWaiting_.empty())
        windows_.singleShot(0, [this, starts = std::exchange(startsWaiting_, {})] {
            if (form2_.isOpen() || form4_.isOpen())
                for (const auto& cameForward : starts)
                    comeForward(cameForward);
        });
}

void Form1::onClick(std::string_view control) {
    if (control == "Command1") {
        desktop_.shell.openUrl(addresses_.homepage);
    } else if (control == "Command2") {
        form4_.openPage();
    } else if (control == "Command4") {
        form2_.open();
    } else if (control == "Command3") {
        window_->minimise();
    } else if (const TailSlot* slot = slotOfLockButton(control)) {
        toggleLock(*window_, *slot);
    } else if (const TailSlot* slot = slotOfPasteButton(control)) {
        pasteIn_.start(*window_, *slot);
    } else if (control == "Command11") {
        showCheckValues(*window_, desktop_.shell);
    } else if (control == "F01") {
        openFromTray();
    } else if (control == "F02") {
        exitFromTray();
    }
}

void Form1::onTimer(std::string_view timer) {
    if (timer == kPollerTimer && poller_)
        poller_->tick();
}

void Form1::onChange(std::string_view control) {
    if (poller_)
        poller_->textChanged(control);
}

} // namespace tail
