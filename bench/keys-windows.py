#!/usr/bin/env python3
"""Prints key-to-text latency of the Windows program under Wine on a private Xvfb
display: from an xdotool key press to the pasted text in win32_target's record, median
and worst over N presses at random moments of the program's 500 ms tick, with the
program in the tray. Wine's own way from an X key to a Windows program and back (the
clipboard, the injected Ctrl+V) is part of every figure.

usage: bench/keys-windows.py <windows build folder> [--presses N]
"""
import argparse
import os
import sys

import benchlib
from benchlib import MAIN_TITLE, app_defs, wine_session
from wine_program import WineProgram


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/windows")
    parser.add_argument("--presses", type=int, default=50)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    program = WineProgram(os.path.join(build, "app"),
                          os.path.join(build, "targets", WineProgram.target_name))
    program.check()
    with wine_session.WineSession("keys", trayer=True) as w:
        print(f"load average at the start: {os.getloadavg()[0]:.2f}")
        app = app_defs.prepare_app(program.app_dir, w.path(), tails={1: "tail one 小尾巴"})
        proc = program.start(w, app)
        main_window = program.wait_window(w, MAIN_TITLE, proc)
        benchlib.wine_to_tray(w, main_window)
        target = program.start_target(w, w.path())
        # Wine may keep a window it has just shown as its foreground although X gave
        # the focus to the target: a click makes the target Wine's foreground too.
        w.activate_and_settle(target.window)
        w.click_window(target.window)
        record = benchlib.Record(target.record_path)
        benchlib.print_latency("xinglu-tail.exe under Wine",
                               benchlib.latency(w, record, "F8", args.presses))
        w.stop(target.proc)
        w.stop(proc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
