// The poller's cost on the Linux program, on a real X display:
//  - an idle tick, where a desktop cannot tell of presses and the keys are read at
//    each tick: time, heap allocations and X requests per tick;
//  - a press that pastes a text of 1 KB, 64 KB or 1 MB: time from the desktop's word
//    of the press to Ctrl+V injected.
// `tick_bench --idle-only N` runs N idle ticks and nothing else, for callgrind.
#include "forms/program.h"
#include "platform/x11/qt_window_system.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_keyboard.h"
#include "pressed_f8_desktop.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::atomic<long> allocations{0};

using Clock = std::chrono::steady_clock;

} // namespace

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// The splash hands over to the main window when its timer fires: at once, here.
void passSplash(tail::QtWindowSystem& windows) {
    if (tail::QtWindow* splash = windows.find("Form3"))
        QMetaObject::invokeMethod(splash->control("Timer1"), "timeout");
}

int main(int argc, char** argv) {
    const bool idleOnly = argc == 3 && std::strcmp(argv[1], "--idle-only") == 0;
    const int idleTicks = idleOnly ? std::atoi(argv[2]) : 200000;
    tail::X11Keyboard keyboard;
    if (!keyboard.ok()) {
        std::fprintf(stderr, "tick_bench needs an X display with XInput2 and XTest\n");
        return 1;
    }
    QApplication app(argc, argv);
    tail::X11Desktop desktop(keyboard);

    {
        tail::bench::PressedF8Desktop ticking(desktop);
        ticking.tells = false;
        ticking.pressed = false;
        // A window system per program: one ends when its last window has closed.
        tail::QtWindowSystem windows(tail::kAppTitle);
        tail::Program program(ticking, windows);
        program.start();
        passSplash(windows);
        tail::Form1& form = program.form1();
        form.window()->setText("Text1", "a tail");
        const int kTicks = idleTicks;
        const long allocBefore = allocations;
        const unsigned long requestsBefore = keyboard.requestsSent();
        const auto start = Clock::now();
        for (int i = 0; i < kTicks; ++i)
            form.onTimer("Timer2");
        const auto ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        std::printf("idle tick: %.0f ns, %.3f allocations, %.3f X requests per tick (%d ticks)\n",
                    ns / kTicks, double(allocations - allocBefore) / kTicks,
                    double(keyboard.requestsSent() - requestsBefore) / kTicks, kTicks);
        form.window()->close();
    }
    if (idleOnly)
        return 0;
    tail::bench::PressedF8Desktop pressed(desktop);
    for (std::size_t size : {std::size_t{1024}, std::size_t{64 * 1024}, std::size_t{1024 * 1024}}) {
        tail::QtWindowSystem windows(tail::kAppTitle);
        tail::Program program(pressed, windows);
        program.start();
        passSplash(windows);
        tail::Form1& form = program.form1();
        // Whole lines only, so that no character is cut.
        const std::string line = "小尾巴 tail text 0123456789\r\n";
        std::string text;
        while (text.size() + line.size() <= size)
            text += line;
        form.window()->setText("Text1", text);
        constexpr int kRuns = 51;
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            const auto before = pressed.pasted;
            const auto start = Clock::now();
            pressed.press();
            while (pressed.pasted == before)
                app.processEvents(QEventLoop::WaitForMoreEvents);
            ms.push_back(std::chrono::duration<double, std::milli>(pressed.pasted - start).count());
            app.processEvents();
        }
        const double first = ms.front();
        std::sort(ms.begin(), ms.end());
        std::printf("press to Ctrl+V for a %zu KB text: %.3f ms median, %.3f ms worst, %.3f ms the "
                    "first (%d runs)\n",
                    size / 1024, ms[ms.size() / 2], ms.back(), first, kRuns);
        form.window()->close();
    }
    return 0;
}
