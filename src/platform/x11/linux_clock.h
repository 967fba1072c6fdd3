#pragma once
// Linux's clocks as the keys' late rule reads them: the monotonic clock, which the X
// server and the Wayland compositors stamp events with, and the time the machine
// spent asleep, which that clock does not count.
namespace tail {

// CLOCK_MONOTONIC, in milliseconds.
long long monotonicMs();
// How long the machine has slept since it booted, in milliseconds.
long long asleepMs();

} // namespace tail
