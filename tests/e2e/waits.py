"""Bounded waits of the end-to-end tests: readiness is always polled with a bound,
never waited for with a fixed sleep, and a failure names the last value seen."""

import time


class WaitTimeout(AssertionError):
    """A polled condition did not hold within its bound (fails a unittest test)."""


def wait_until(predicate, timeout=10.0, interval=0.05, message=None):
    """Polls `predicate` until it returns a truthy value and returns that value.

    Raises WaitTimeout after `timeout` seconds; the message names the last value seen
    so that a failure says what was there instead of what was expected."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            what = message or getattr(predicate, "__name__", "condition")
            raise WaitTimeout(f"{what}: not true after {timeout:g} s (last value: {value!r})")
        time.sleep(interval)


def holds_for(predicate, duration, interval=0.05, message=None):
    """Checks that `predicate` stays truthy for `duration` seconds.

    For negative observations only ("nothing arrives"), where the thing being ruled
    out has no event to wait for; never use it to wait for readiness."""
    deadline = time.monotonic() + duration
    while True:
        value = predicate()
        if not value:
            what = message or getattr(predicate, "__name__", "condition")
            raise AssertionError(f"{what}: stopped holding (value: {value!r})")
        if time.monotonic() >= deadline:
            return value
        time.sleep(interval)
