#include "windows/form1.h"

#include "platform/desktop.h"
#include "windows/form1_def.h"

namespace tail {

Form1::Form1(Desktop& desktop, WindowSystem& windows, WebAddresses addresses)
    : desktop_(desktop), windows_(windows), addresses_(std::move(addresses)) {}

void Form1::show() {
    if (!window_)
        windows_.load(kForm1, *this);
    if (window_)
        window_->show();
}

void Form1::onLoad(Window& window) {
    window_ = &window;
    poller_ = std::make_unique<HotkeyPoller>(desktop_, windows_, window);
}

void Form1::onUnload() {
    poller_.reset();
    window_ = nullptr;
}

void Form1::onClick(std::string_view control) {
    if (control == "Command1" && isWebAddress(addresses_.homepage))
        desktop_.openUrl(addresses_.homepage);
}

void Form1::onTimer(std::string_view timer) {
    if (timer == "Timer2" && poller_)
        poller_->tick();
}

} // namespace tail
