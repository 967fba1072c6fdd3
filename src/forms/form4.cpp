#include "forms/form4.h"

#include "forms/secondary_defs.h"
#include "platform/desktop.h"

namespace tail {

Form4::Form4(Desktop& desktop, WindowSystem& windows, const WebAddresses& addresses)
    : SecondaryWindow(windows, kForm4), desktop_(desktop), addresses_(addresses) {}

void Form4::loaded(Window& window) {
    // The table places the browser; browsers never show the page's dialogs.
    window.navigate("WebBrowser1", addresses_.signature);
}

void Form4::onClick(std::string_view control) {
    if (control == "Command1")
        window()->close();
    else if (control == "Command2")
        desktop_.openUrl(addresses_.signature);
}

} // namespace tail
