// The poller's cost on the Windows program (run under Wine by bench/run-windows.py):
//  - with --ticking, an idle tick where Raw Input is missing and the keys are read at
//    each tick: time per tick (three key-state look-ups);
//  - otherwise a press that pastes a 64 KB text: time from the desktop's word of the
//    press to Ctrl+V injected, and the time to render the text when a program asks
//    the clipboard for it.
#include "forms/program.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_window_system.h"
#include "pressed_f8_desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

double us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// About 64 KB of UTF-8: Chinese and ASCII lines with CR LF.
std::string bigText() {
    std::string text;
    while (text.size() < 64 * 1024)
        text += "星鹿仔的小尾巴 line of a long tail, 第" + std::to_string(text.size()) + "字节\r\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const bool ticking = argc == 2 && std::string(argv[1]) == "--ticking";
    HINSTANCE instance = GetModuleHandleW(nullptr);
    tail::Win32Desktop real(instance);
    tail::bench::PressedF8Desktop desktop(real);
    desktop.tells = !ticking;
    desktop.pressed = false;
    tail::Win32WindowSystem windows(instance, tail::kAppTitle);
    tail::Program program(desktop, windows);
    program.start();
    tail::Form1& form = program.form1();
    // The splash hands over to the main window when its 3 s timer fires.
    MSG msg;
    while (!form.window() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    pump();

    if (ticking) {
        constexpr int kIdleTicks = 100000;
        const auto idleStart = Clock::now();
        for (int i = 0; i < kIdleTicks; ++i)
            form.onTimer("Timer2");
        const double idle = us(Clock::now() - idleStart) / kIdleTicks;
        std::printf("idle tick without Raw Input (3 key-state look-ups): %.2f us\n", idle);
        return 0;
    }
    std::printf("raw input: %s\n", real.keys.rawInput() ? "registered" : "not available");

    const std::string text = bigText();
    form.window()->setText("Text1", text);
    std::vector<double> toPaste, toRender;
    for (int i = 0; i < 40; ++i) {
        const auto before = desktop.pasted;
        const auto start = Clock::now();
        desktop.press(); // served from the message loop
        while (desktop.pasted == before && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        toPaste.push_back(us(desktop.pasted - start));
        // A reader asks for the text: delayed rendering converts and hands it over.
        const auto renderStart = Clock::now();
        const auto got = real.clipboard.clipboardText(text.size());
        toRender.push_back(us(Clock::now() - renderStart));
        if (got.status != tail::ClipboardText::Status::Text || got.text != text) {
            std::fprintf(stderr, "the clipboard does not hold the slot's text\n");
            return 1;
        }
        pump();
    }
    std::sort(toPaste.begin(), toPaste.end());
    std::sort(toRender.begin(), toRender.end());
    std::printf("press to Ctrl+V injected, %zu bytes: median %.0f us, max %.0f us\n", text.size(),
                toPaste[toPaste.size() / 2], toPaste.back());
    std::printf("render on request, %zu bytes: median %.0f us, max %.0f us\n", text.size(),
                toRender[toRender.size() / 2], toRender.back());
    return 0;
}
