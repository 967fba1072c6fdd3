#!/usr/bin/env python3
"""Prints the Linux program's figures on a private virtual display (Xvfb, openbox,
trayer): the tick's cost (tick_bench, callgrind), the start time, and the memory
of the program idle with its window shown, in the tray, after its signature page
(run by the browser helper) was open and closed, and after many pastes, beside a
bare Qt Widgets window's.

usage: bench/run-linux.py <linux build folder> [--pastes N] [--starts N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import benchlib
from benchlib import (MAIN_TITLE, app_defs, memory_kib, memory_text, page_server, waits,
                      x_session)
from program_base import click_control  # noqa: E402  (tests/e2e, put on the path by benchlib)


def instructions_per_idle_tick(build, env, ticks=2000):
    """Instructions inside the poller's tick, counted by callgrind: the same figure on
    every run of the same binary."""
    with tempfile.TemporaryDirectory() as tmp:
        out_file = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                        "--toggle-collect=tail::HotkeyPoller::tick()",
                        os.path.join(build, "bench", "tick_bench"), "--idle-only", str(ticks)],
                       env=env, capture_output=True, check=True, timeout=600)
        with open(out_file) as f:
            totals = [line for line in f if line.startswith("totals:")]
    return round(int(totals[0].split()[1]) / ticks) if totals else "?"


def first_seen(x, name, pid, bound=30.0):
    """Polls for a visible window named `name` of `pid`; returns the moment it was seen."""
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if x.find_windows(name=name, pid=pid):
            return time.monotonic()
        time.sleep(0.002)
    raise waits.WaitTimeout(f"window {name!r} not shown in {bound:g} s")


def cpu_ms(pid):
    return sum(t[1] for t in benchlib.threads(pid).values()) / 1e6


def start_times(x, build, runs):
    """The program's own work at the start: the time from the process's start to its
    splash shown, and its CPU time until the main window shows (the splash's three
    seconds are a wait, not work). Windows are polled with xdotool every few ms."""
    to_splash, cpu = [], []
    for _ in range(runs):
        app = app_defs.prepare_app(os.path.join(build, "app"), x.path(), tails={1: "a tail"})
        t0 = time.monotonic()
        proc = x.start([os.path.join(app, "xinglu-tail")], name="xinglu-tail")
        splash = first_seen(x, app_defs.SPLASH_TITLE, proc.pid)
        first_seen(x, MAIN_TITLE, proc.pid)
        cpu.append(cpu_ms(proc.pid))
        to_splash.append((splash - t0) * 1000)
        x.stop(proc)
        shutil.rmtree(app, ignore_errors=True)
    to_splash.sort()
    cpu.sort()
    print(f"start (median of {runs}, worst): {to_splash[runs // 2]:.0f} ms, {to_splash[-1]:.0f} ms "
          f"from the process's start to the splash shown; {cpu[runs // 2]:.0f} ms, "
          f"{cpu[-1]:.0f} ms of CPU until the main window shows")


def bare_window(x, build):
    for args, where in (([], "window shown"), (["--tray"], "window and tray icon")):
        proc = x.start([os.path.join(build, "bench", "bare_qt_window"), *args], name="bare")
        x.wait_window(name="bare-qt-window", proc=proc)
        benchlib.settle(proc.pid)
        print(f"a bare Qt Widgets window, {where}: {memory_text(proc.pid)}")
        x.stop(proc)


def signature_page(x, proc, main, server):
    """Opens the signature page from a local server and closes it again: the browser
    runs in its helper program, and the program's own memory comes back."""
    def click(wid, form, control):
        x.activate(wid)
        click_control(x, wid, form, control)

    click(main, "Form1", "Command2")
    page = x.wait_window(name=app_defs.PAGE_TITLE, timeout=30)
    waits.wait_until(lambda: len(server.pages()) == 1, timeout=30, message="page loaded")
    time.sleep(3)  # the page's own scripts and pictures
    helpers = subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True,
                             text=True).stdout.split()
    tree = helpers + [c for h in helpers for c in subprocess.run(
        ["pgrep", "-P", h], capture_output=True, text=True).stdout.split()]
    print(f"the program, its signature page open: {memory_text(proc.pid)}")
    print(f"the browser helper with its page: "
          f"{sum(memory_kib(p).get('Rss', 0) for p in tree) / 1024:.0f} MB Rss, "
          f"{sum(memory_kib(p).get('Pss', 0) for p in tree) / 1024:.0f} MB Pss "
          f"over {len(tree)} processes")
    click(page, "Form4", "Command1")
    waits.wait_until(lambda: not x.find_windows(name=app_defs.PAGE_TITLE),
                       message="the page closes")


def pastes(x, build, app, count):
    """`count` pastes of slot 1 into tail-target, each F8 after the previous text arrived."""
    target = os.path.join(build, "tests", "targets", "tail-target")
    record = benchlib.Record(os.path.join(app, "target-record.json"))
    tproc = x.start([target, "tail-target 接收窗口", record.path], name="tail-target")
    wid = x.wait_window(name="tail-target 接收窗口", proc=tproc)
    x.activate(wid)
    waits.wait_until(lambda: os.path.exists(record.path), message="the target's first record")
    for n in range(count):
        x.key("F8")
        waits.wait_until(lambda: len(record.pastes()) == n + 1, timeout=10, interval=0.005,
                           message=f"paste {n + 1} arrives")
    x.stop(tproc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/linux")
    parser.add_argument("--pastes", type=int, default=1000)
    parser.add_argument("--starts", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    with x_session.XSession("bench", trayer=True) as x:
        print(f"load average at the start: {os.getloadavg()[0]:.2f}")
        out = subprocess.run([os.path.join(build, "bench", "tick_bench")], env=x.env,
                             capture_output=True, text=True, timeout=600)
        sys.stdout.write(out.stdout)
        if out.returncode:
            sys.stderr.write(out.stderr)
            return out.returncode
        if shutil.which("valgrind"):
            print(f"idle tick under callgrind: {instructions_per_idle_tick(build, x.env)} "
                  "instructions")
        else:
            print("idle tick under callgrind: not measured, valgrind is not installed")

        start_times(x, build, args.starts)
        bare_window(x, build)

        server = page_server.PageServer()
        app = app_defs.prepare_app(os.path.join(build, "app"), x.path(), tails={1: "a tail"})
        with open(app_defs.data_file(app, app_defs.OPTIONS_FILE), "ab") as f:
            f.write(f"[web]\r\nsignature={server.url}\r\n".encode())
        proc, main = benchlib.start_program(x, app)
        benchlib.settle(proc.pid)
        print(f"the program idle, window shown (and its tray icon): {memory_text(proc.pid)}")
        benchlib.to_tray(x, proc, main)
        benchlib.settle(proc.pid)
        print(f"the program idle in the tray: {memory_text(proc.pid)}")
        # A second start brings the running copy's window back.
        again = x.start([os.path.join(app, "xinglu-tail")], name="second-start")
        main = x.wait_window(name=MAIN_TITLE, proc=proc)
        x.wait_exit(again)
        signature_page(x, proc, main, server)
        server.close()
        benchlib.settle(proc.pid)
        print(f"after the signature page was open and closed, window shown: "
              f"{memory_text(proc.pid)}")
        benchlib.to_tray(x, proc, main)
        benchlib.settle(proc.pid)
        before = memory_kib(proc.pid)
        print(f"the same, in the tray: {memory_text(proc.pid)}")
        started = time.monotonic()
        pastes(x, build, app, args.pastes)
        benchlib.settle(proc.pid)
        after = memory_kib(proc.pid)
        print(f"after {args.pastes} pastes ({time.monotonic() - started:.0f} s), in the tray: "
              f"{memory_text(proc.pid)}; change: Rss {after['Rss'] - before['Rss']:+d} KB, "
              f"Pss {after['Pss'] - before['Pss']:+d} KB, anonymous "
              f"{after['Anonymous'] - before['Anonymous']:+d} KB")
        x.stop(proc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
