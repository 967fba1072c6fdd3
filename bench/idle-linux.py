#!/usr/bin/env python3
"""Prints what the Linux program costs while it waits in the tray: CPU per second
(its threads' time on a CPU, from /proc/PID/task/*/schedstat) and wake-ups per
second (voluntary context switches), in total and per thread, on a private Xvfb
display with openbox and trayer.

usage: bench/idle-linux.py <linux build folder> [--seconds N] [--window]
  --seconds N  the reading's length (60 by default)
  --window     read it with the main window shown instead of in the tray
  --env K=V    an environment variable for the program (repeatable), to compare
"""
import argparse
import os
import sys

import benchlib
from benchlib import app_defs, x_session


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/linux")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--env", action="append", default=[])
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    env = dict(e.split("=", 1) for e in args.env)
    with x_session.XSession("idle", trayer=True) as x:
        app = app_defs.prepare_app(os.path.join(build, "app"), x.path(), tails={1: "a tail"})
        proc, main = benchlib.start_program(x, app, env=env)
        if not args.window:
            benchlib.to_tray(x, proc, main)
        benchlib.settle(proc.pid)
        where = "window shown" if args.window else "in the tray"
        benchlib.print_idle(proc.pid, args.seconds, f"idle, {where}")
        x.stop(proc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
