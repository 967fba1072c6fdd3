#include "platform/x11/linux_clock.h"

#include <time.h>

namespace tail {

namespace {

long long clockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

long long monotonicMs() {
    return clockMs(CLOCK_MONOTONIC);
}

// CLOCK_MONOTONIC stops while the machine sleeps, CLOCK_BOOTTIME does not.
long long asleepMs() {
    return clockMs(CLOCK_BOOTTIME) - clockMs(CLOCK_MONOTONIC);
}

} // namespace tail
