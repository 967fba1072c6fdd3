#!/usr/bin/env python3
"""Prints what a long one-line text costs the program, Linux or Windows (under Wine),
on a private virtual display:

- the start: the program's CPU time until its main window shows, and until it is
  idle again, with an empty slot 1 and with slot 1 holding a 1 MB one-line tail file;
- "粘贴入内" of a 4 MB one-line text from another program: F9 (slot 2, a short text)
  is pressed into a target window the moment the owner has handed over the last
  piece; the time until its text arrives is the stall plus the wait for the next
  500 ms tick. Then a few more presses, for the usual latency.

Two kinds of text: letters and digits with no place to break a line (as a pasted
blob of base64), and Chinese text with punctuation.

usage: bench/long-text.py <build folder> [--runs N] [--holder PATH] [--bound S]
                         [--only start|paste-in]
A Windows build (app/xinglu-tail.exe) runs under Wine; it takes the X clipboard owner
from a Linux build (--holder, by default build/linux/tests/targets/clipboard-holder).
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import benchlib  # noqa: E402
import linux_program  # noqa: E402
import waits  # noqa: E402
import wine_program  # noqa: E402
import wine_session  # noqa: E402
import x_session  # noqa: E402
from app_defs import MAIN_TITLE, SLOT  # noqa: E402
from program_base import click_control  # noqa: E402

MB = 1024 * 1024
MARKER = "slot 2 marker"
PIECE = 64 * 1024  # the clipboard owner's INCR pieces


def no_break_text(chars):
    """Letters and digits, as a pasted base64 blob: no line break opportunity at all."""
    pattern = "QmFzZTY0IGJsb2IgaW4gYSB0YWls0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"
    return (pattern * (chars // len(pattern) + 1))[:chars]


def chinese_text(chars):
    pattern = "楼主好人，顶一个！星鹿仔的小尾巴在此。"
    return (pattern * (chars // len(pattern) + 1))[:chars]


# name: (text of a 1 MB tail file in GBK, text of a 4 MB UTF-8 clipboard offer)
KINDS = {
    "no break (letters and digits)": (no_break_text(MB), no_break_text(4 * MB)),
    "Chinese with punctuation": (chinese_text(MB // 2), chinese_text(4 * MB // 3)),
}


def cpu_ms(pid):
    return sum(t[1] for t in benchlib.threads(pid).values()) / 1e6


class Desktop:
    """The program's desktop: how it starts, which process runs it, which window it shows."""

    def __init__(self, build, holder):
        self.windows = os.path.exists(os.path.join(build, "app", "xinglu-tail.exe"))
        if self.windows:
            self.program = wine_program.WineProgram(os.path.join(build, "app"),
                                                os.path.join(build, "targets", "win32_target.exe"))
            self.holder = holder
        else:
            self.program = linux_program.LinuxProgram(
                os.path.join(build, "app"), os.path.join(build, "tests", "targets", "tail-target"))
            self.holder = os.path.join(build, "tests", "targets", "clipboard-holder")
        self.program.check()

    def session(self):
        if self.windows:
            return wine_session.WineSession("long-text")
        return x_session.XSession("long-text")

    def pid(self, x, main):
        """The process that shows the main window (under Wine, the exe's own)."""
        return int(x.xdotool("getwindowpid", str(main)).strip())


def wait_idle(pid, bound):
    """Polls the process's CPU every 0.25 s until it used under 2 ms in one such step;
    returns False when `bound` seconds pass first."""
    deadline = time.monotonic() + bound
    last = cpu_ms(pid)
    while time.monotonic() < deadline:
        time.sleep(0.25)
        now = cpu_ms(pid)
        if now - last < 2.0:
            return True
        last = now
    return False


def start_cost(d, x, tails, bound):
    """(CPU ms until the main window shows, CPU ms until idle) or None past `bound` s."""
    app = d.program.prepare_app(x, tails=tails)
    proc = d.program.start(x, app)
    try:
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            if found := d.program.find_windows(x, MAIN_TITLE, proc):
                break
            time.sleep(0.005)
        else:
            return None
        pid = d.pid(x, found[0])
        shown = cpu_ms(pid)
        if not wait_idle(pid, deadline - time.monotonic()):
            return shown, None
        return shown, cpu_ms(pid)
    finally:
        x.stop(proc, timeout=10)


def starts(d, x, runs, bound):
    def figures(tails):
        return [start_cost(d, x, tails, bound) for _ in range(runs)]

    def text(got):
        shown = sorted(g[0] for g in got if g)
        idle = sorted(g[1] for g in got if g and g[1] is not None)
        if not shown:
            return f"main window not shown in {bound:g} s"
        out = f"{statistics.median(shown):.0f} ms until the main window shows"
        out += (f", {statistics.median(idle):.0f} ms until idle" if len(idle) == len(got)
                else f", still busy {bound:g} s after the start")
        return out

    empty = figures({2: MARKER})
    print(f"start, slot 1 empty (median of {runs}): CPU {text(empty)}", flush=True)
    for name, (one_mb, _) in KINDS.items():
        print(f"start, slot 1 a 1 MB one-line tail file, {name} (median of {runs}): "
              f"CPU {text(figures({1: one_mb, 2: MARKER}))}", flush=True)


def paste_in(d, x, name, text, bound, after=3):
    """Serves `text` on the clipboard, clicks slot 1's "粘贴入内", and presses F9 into the
    target once the last piece is handed over."""
    app = d.program.prepare_app(x, tails={2: MARKER})
    proc = d.program.start(x, app)
    path = x.path(f"offer-{time.monotonic_ns()}")
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))
    try:
        main = d.program.wait_window(x, MAIN_TITLE, proc)
        pid = d.pid(x, main)
        target = d.program.start_target(x, app)
        holder = x.start([d.holder, "--serve", path, "UTF8_STRING", str(PIECE)],
                         name="clipboard-server")
        waits.wait_until(lambda: "holding" in x.log(holder).splitlines(),
                           message="clipboard-holder owns the clipboard")
        wait_idle(pid, 30)
        x.activate(main)
        cpu0 = cpu_ms(pid)
        clicked = time.monotonic()
        click_control(x, main, "Form1", SLOT[1].paste)  # slot 1's "粘贴入内"
        x.activate(target.window)
        waits.wait_until(lambda: "served UTF8_STRING" in x.log(holder).splitlines(),
                           timeout=bound, interval=0.002, message="the offer is read")
        served = time.monotonic()
        d.program.press(x, "F9")
        try:
            waits.wait_until(lambda: (r := target.record()) and r["pastes"], timeout=bound,
                               interval=0.002)
            first = f"{(time.monotonic() - served) * 1000:.0f} ms"
        except waits.WaitTimeout:
            first = f"over {bound:g} s"
        idle = wait_idle(pid, bound)
        cpu = cpu_ms(pid) - cpu0
        latencies = []
        for n in range(after if idle else 0):
            time.sleep(0.2 + 0.1 * n)
            count = len(target.record()["pastes"])
            pressed = time.monotonic()
            d.program.press(x, "F9")
            waits.wait_until(lambda: len(target.record()["pastes"]) > count, timeout=bound,
                               interval=0.002)
            latencies.append(f"{(time.monotonic() - pressed) * 1000:.0f}")
        print(f"paste-in of 4 MB on one line, {name}: read in {(served - clicked):.1f} s; F9 "
              f"pressed then pasted after {first} (the 500 ms tick included); the program's "
              f"CPU from the click until idle {cpu:.0f} ms"
              + (f"; {after} later presses pasted after {', '.join(latencies)} ms" if idle
                 else f", still busy {bound:g} s later"), flush=True)
    finally:
        x.stop(proc, timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/linux")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--holder", default="build/linux/tests/targets/clipboard-holder")
    parser.add_argument("--bound", type=float, default=120.0,
                        help="seconds after which a step counts as stalled")
    parser.add_argument("--only", choices=("start", "paste-in"))
    args = parser.parse_args()
    d = Desktop(os.path.abspath(args.build), os.path.abspath(args.holder))
    with d.session() as x:
        print(f"load average at the start: {os.getloadavg()[0]:.2f}")
        if args.only != "paste-in":
            starts(d, x, args.runs, args.bound)
        if args.only != "start":
            for name, (_, four_mb) in KINDS.items():
                paste_in(d, x, name, four_mb, args.bound)
    return 0


if __name__ == "__main__":
    sys.exit(main())
