#!/usr/bin/env python3
"""Prints what the Windows program costs under Wine while it waits in the tray: CPU per
second (the threads' time on a CPU, from /proc/PID/task/*/schedstat) and wake-ups per
second (voluntary context switches), in total and per thread, of the Linux process that
runs xinglu-tail.exe. Wine's server and its helper programs (services, explorer, the
system tray) are other processes and do not count. A private Xvfb display with openbox
and trayer, and a prefix of its own.

usage: bench/idle-windows.py <windows build folder> [--seconds N] [--window]
  --seconds N  the reading's length (60 by default)
  --window     read it with the main window shown instead of in the tray
"""
import argparse
import os
import sys

import benchlib
from benchlib import MAIN_TITLE, app_defs, waits, wine_session

EXE = "xinglu-tail.exe"


def exe_process(prefix):
    """The Linux process that runs the program in the Wine prefix: `wine` becomes it,
    its command line the exe's path."""
    def found():
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    program = f.read().split(b"\0")[0]
                with open(f"/proc/{entry}/environ", "rb") as f:
                    in_prefix = f"WINEPREFIX={prefix}".encode() in f.read().split(b"\0")
            except OSError:
                continue
            if in_prefix and program.lower().endswith(EXE.encode()):
                return int(entry)
        return None
    return waits.wait_until(found, timeout=30, message=f"the process of {EXE}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/windows")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--window", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    with wine_session.WineSession("idle", trayer=True) as w:
        app = app_defs.prepare_app(os.path.join(build, "app"), w.path(), tails={1: "a tail"})
        proc = w.start_exe(os.path.join(app, EXE), name="xinglu-tail", cwd=app)
        main_window = w.wait_window(name=MAIN_TITLE, timeout=60)
        pid = exe_process(w.env["WINEPREFIX"])
        if not args.window:
            benchlib.wine_to_tray(w, main_window)
        benchlib.settle(pid)
        where = "window shown" if args.window else "in the tray"
        benchlib.print_idle(pid, args.seconds, f"{EXE} under Wine idle, {where}")
        w.stop(proc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
