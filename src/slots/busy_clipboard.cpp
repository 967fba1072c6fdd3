#include "slots/busy_clipboard.h"

#include "app_title.h"
#include "platform/desktop.h"

#include <string>

namespace tail {

void tellClipboardBusy(Clipboard& clipboard, Shell& shell, std::string_view what,
                       std::string_view outcome) {
    const std::string holder = clipboard.clipboardHolder();
    shell.note(std::string(what) + ": another program (" + (holder.empty() ? "?" : holder) +
               ") held the clipboard open for " + std::to_string(kBusyClipboardWaitMs) + " ms");
    shell.notice("剪贴板被另一个程序" + (holder.empty() ? "" : "（" + holder + "）") +
                     "占用着，一秒多都没有放开。" + std::string(outcome),
                 kAppTitle);
}

} // namespace tail
