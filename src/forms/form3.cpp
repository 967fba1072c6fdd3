#include "forms/form3.h"

#include "forms/link_cursor.h"
#include "platform/desktop.h"

namespace tail {

Form3::Form3(Shell& shell, const WebAddresses& addresses, std::function<void()> handOver)
    : shell_(shell), addresses_(addresses), handOver_(std::move(handOver)) {}

void Form3::onLoad(Window& window) {
    window_ = &window;
    // The table gives the size, the border and the running timer.
}

void Form3::onClick(std::string_view control) {
    // The splash stays and its timer goes on: a click never hastens the main window.
    if (control == "Image1")
        shell_.openUrl(addresses_.homepage);
}

void Form3::onTimer(std::string_view timer) {
    if (timer != "Timer1" || !window_)
        return;
    // Gone before the main window's load runs: nothing is on screen meanwhile.
    window_->close();
    handOver_();
}

void Form3::onMouseDown(std::string_view control, int buttons) {
    if (control == "Image1" && window_)
        handCursorOnPress(*window_, buttons);
}

void Form3::onMouseMove(std::string_view control, int buttons) {
    if (control == "Image1" && window_)
        handCursorOnMove(*window_, buttons);
}

} // namespace tail
