#include "forms/form4.h"

#include "app_title.h"
#include "forms/secondary_defs.h"
#include "platform/desktop.h"

#include <stdexcept>

namespace tail {

std::string signaturePageProblemMessage(std::string_view why) {
    return "无法打开个性签名大全窗口：" + std::string(why) + "\n\n程序照常运行，小尾巴不受影响。";
}

Form4::Form4(Shell& shell, WindowSystem& windows, const WebAddresses& addresses)
    : SecondaryWindow(windows, kForm4), shell_(shell), addresses_(addresses) {}

void Form4::loaded(Window& window) {
    // The table places the browser; browsers never show the page's dialogs.
    window.navigate("WebBrowser1", addresses_.signature);
}

void Form4::openPage() {
    try {
        open();
    } catch (const std::runtime_error& e) {
        shell_.messageBox(signaturePageProblemMessage(e.what()), kAppTitle);
    }
}

void Form4::onBrowserEnded(std::string_view why) {
    // Told as a browser that cannot be made is: meanwhile the message holds the
    // other windows, as the program's messages do, and the keys go on pasting.
    shell_.messageBox(signaturePageProblemMessage(why), kAppTitle);
}

void Form4::onClick(std::string_view control) {
    if (control == "Command1")
        window()->close();
    else if (control == "Command2")
        shell_.openUrl(addresses_.signature);
}

} // namespace tail
