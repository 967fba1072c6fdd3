#include "forms/program.h"

#include "forms/secondary_defs.h"
#include "platform/desktop.h"
#include "platform/os/file_io.h"
#include "store/data_folder.h"
#include "store/web_settings.h"

namespace tail {

Program::Program(Desktop desktop, WindowSystem& windows, WebAddresses addresses)
    : desktop_(desktop), windows_(windows), addresses_(std::move(addresses)),
      form1_(desktop, windows, addresses_),
      form3_(desktop.shell, addresses_, [this] { form1_.show(dataFolder_); }) {}

void Program::start() {
    // Never any other folder: files written elsewhere would be lost to the user.
    const std::optional<std::string> folder = desktop_.folders.programFolder();
    if (!folder || folder->empty()) {
        desktop_.shell.messageBox(programFolderProblemMessage(), kAppTitle);
        windows_.exit(1);
        return;
    }
    dataFolder_ = chooseDataFolder(*folder, desktop_.folders.userDataHome());
    const std::string& data = dataFolder_;
    // One copy per data folder: a second would paste every key twice and, at the
    // close, overwrite the first copy's edits with its own.
    // Run as a timer: a failure in it ends the program with a message, as in a
    // handler, and a program that is ending runs none, so it never answers.
    auto anotherStart = [this](std::function<void()> cameForward) {
        windows_.singleShot(
            0, [this, cameForward = std::move(cameForward)] { form1_.comeForward(cameForward); });
    };
    if (!desktop_.claim.claimDataFolder(data, anotherStart)) {
        windows_.exit(0);
        return;
    }
    // Said now, before anything is typed that the close could not keep: a folder
    // under Program Files, or one that Controlled Folder Access guards.
    if (auto reason = probeWritable(data))
        desktop_.shell.messageBox(dataFolderNotWritableMessage(data, *reason), kAppTitle);
    // Read once, before any window can open one of them.
    loadWebAddresses(optionsFilePath(data), addresses_);
    windows_.load(kForm3, form3_).show();
}

} // namespace tail
