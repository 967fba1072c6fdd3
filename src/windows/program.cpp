#include "windows/program.h"

#include "platform/desktop.h"
#include "store/data_folder.h"

namespace tail {

Program::Program(Desktop& desktop, WindowSystem& windows, WebAddresses addresses)
    : desktop_(desktop), windows_(windows), form1_(desktop, windows, std::move(addresses)) {}

void Program::start() {
    // Never any other folder: files written elsewhere would be lost to the user.
    const std::optional<std::string> folder = desktop_.programFolder();
    if (!folder || folder->empty()) {
        desktop_.messageBox(programFolderProblemMessage(), kAppTitle);
        windows_.exit(1);
        return;
    }
    const std::string data = dataFolderOf(*folder);
    // One copy per data folder: a second would paste every key twice and, at the
    // close, overwrite the first copy's edits with its own.
    // Run as a timer: a failure in it ends the program with a message, as in a handler.
    auto comeForward = [this] { windows_.singleShot(0, [this] { form1_.comeForward(); }); };
    if (!desktop_.claimDataFolder(data, comeForward)) {
        windows_.exit(0);
        return;
    }
    form1_.show(data);
}

} // namespace tail
