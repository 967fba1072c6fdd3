// Where a 500 ms QTimer's ticks fall on a grid of 500 ms that does not start on the
// clock's half seconds, as the poller's grid starts at the main window's load: the
// timer started on a grid point, stopped after a few ticks and started again from a
// single-shot at a later grid point, as the poller does when it goes idle and a key
// wakes it. Printed for a coarse timer (Qt's default) and a precise one: each tick's
// distance from the grid in ms, negative before its grid point.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kStep = 500;
constexpr int kTicksAWake = 6;
constexpr int kWakes = 4;

long long nowMs() {
    return QDeadlineTimer::current().deadline();
}

std::vector<long long> ticksOff(Qt::TimerType type) {
    // The grid starts 137 ms after one of the clock's half seconds.
    const long long start = nowMs();
    const long long origin = start + (kStep - start % kStep) + 137;
    std::vector<long long> off;
    auto offset = [origin] {
        long long d = (nowMs() - origin) % kStep;
        return d >= kStep / 2 ? d - kStep : d;
    };
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(type);
    timer.setInterval(kStep);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        off.push_back(offset());
        if (++ticks % kTicksAWake != 0)
            return;
        timer.stop();
        if (ticks == kTicksAWake * kWakes) {
            loop.quit();
            return;
        }
        // Woken at the grid point after the next one, from a single-shot, which Qt
        // makes precise below 2 s.
        const long long wait = kStep - (nowMs() - origin) % kStep + kStep;
        QTimer::singleShot(static_cast<int>(wait), [&] {
            off.push_back(offset());
            timer.start();
        });
    });
    QTimer::singleShot(static_cast<int>(origin - nowMs()), [&] { timer.start(); });
    loop.exec();
    return off;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const auto& [type, name] : {std::pair{Qt::CoarseTimer, "coarse (Qt's default)"},
                                     std::pair{Qt::PreciseTimer, "precise"}}) {
        const std::vector<long long> off = ticksOff(type);
        std::printf("500 ms timer, %s: ticks from the grid, in ms:", name);
        for (long long d : off)
            std::printf(" %lld", d);
        const auto [lo, hi] = std::minmax_element(off.begin(), off.end());
        std::printf("\n  earliest %lld ms, latest %lld ms from their grid points (%zu ticks)\n",
                    *lo, *hi, off.size());
    }
    return 0;
}
