#!/usr/bin/env python3
"""Prints key-to-text latency on a private Xvfb display: from an xdotool key press to
the pasted text in tail-target's record, median and worst over N presses at random
moments; two keys at once; and the idle memory, side by
side with the other ways of pasting a text on a key that this machine has installed
(xbindkeys running xclip + xdotool; AutoKey is only detected). Peers are never
installed by this script.

usage: bench/keys-linux.py <linux build folder> [--presses N] [--chords N]
"""
import argparse
import os
import shutil
import statistics
import sys
import time

import benchlib
from benchlib import app_defs, memory_kib, waits, x_session

TARGET_TITLE = "tail-target 接收窗口"
TEXTS = {"F8": "tail one 小尾巴", "F9": "tail two 小尾巴"}


def start_target(x, build, folder):
    record = benchlib.Record(os.path.join(folder, "record.json"))
    proc = x.start([os.path.join(build, "tests", "targets", "tail-target"), TARGET_TITLE,
                    record.path], name="tail-target")
    wid = x.wait_window(name=TARGET_TITLE, proc=proc)
    x.activate(wid)
    waits.wait_until(lambda: os.path.exists(record.path), message="target's first record")
    return proc, record


def chords(x, record, trials):
    """Presses F8 and F9 together `trials` times; counts the trials where exactly the
    two texts arrived, each once."""
    good = 0
    for _ in range(trials):
        count = len(record.pastes())
        x.key("F8+F9", delay_ms=2)
        time.sleep(2.5)  # a negative reading too: nothing more may arrive
        got = record.pastes()[count:]
        if sorted(got) == sorted(TEXTS.values()):
            good += 1
    return good


def measure(name, x, build, folder, start, presses, trials, results):
    """Starts a paster with `start`, which returns its processes, and reads its figures."""
    procs = start()
    target, record = start_target(x, build, folder)
    try:
        both = benchlib.latency(x, record, "F8", presses)
        good = chords(x, record, trials)
        for p in procs:
            benchlib.settle(p.pid)
        rss = sum(memory_kib(p.pid)["Rss"] for p in procs)
        pss = sum(memory_kib(p.pid)["Pss"] for p in procs)
    finally:
        x.stop(target)
        for p in reversed(procs):
            x.stop(p)
    ms = [b[0] for b in both]
    results[name] = (statistics.median(ms), max(ms), good, rss, pss)
    benchlib.print_latency(name, both)
    print(f"  two keys at once: {good} of {trials} right; idle Rss {rss / 1024:.1f} MB, "
          f"Pss {pss / 1024:.1f} MB")


def this_program(x, build):
    def start():
        app = app_defs.prepare_app(os.path.join(build, "app"), x.path(),
                                   tails={1: TEXTS["F8"], 2: TEXTS["F9"]})
        proc, main = benchlib.start_program(x, app)
        benchlib.to_tray(x, proc, main)
        return [proc]
    return start


def xbindkeys(x):
    """xbindkeys grabs the keys and runs xclip and xdotool for each press."""
    def start():
        rc = x.path("xbindkeysrc")
        with open(rc, "w", encoding="utf-8") as f:
            for key, text in TEXTS.items():
                f.write(f"\"printf '%s' '{text}' | xclip -selection clipboard -i && "
                        f"xdotool key --clearmodifiers ctrl+v\"\n  {key}\n")
        proc = x.start(["xbindkeys", "-n", "-f", rc], name="xbindkeys")
        waits.wait_until(lambda: benchlib.threads(proc.pid), message="xbindkeys runs")
        time.sleep(0.5)  # its grabs are made right after the start; no sign to wait for
        return [proc]
    return start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/linux")
    parser.add_argument("--presses", type=int, default=50)
    parser.add_argument("--chords", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    results = {}
    with x_session.XSession("keys", trayer=True) as x:
        print(f"load average at the start: {os.getloadavg()[0]:.2f}")
        measure("this program", x, build, x.path(), this_program(x, build), args.presses,
                args.chords, results)
        if shutil.which("xbindkeys") and shutil.which("xclip"):
            measure("xbindkeys + xclip + xdotool", x, build, x.path(), xbindkeys(x),
                    args.presses, args.chords, results)
        else:
            print("xbindkeys + xclip + xdotool: not installed")
        if shutil.which("autokey-gtk"):
            print("AutoKey (autokey-gtk): installed, not measured (its phrases are set up "
                  "through its own window)")
        else:
            print("AutoKey (autokey-gtk): not installed")
    ours = results["this program"]
    for name, figures in results.items():
        if name != "this program":
            print(f"{name} against this program: median latency {figures[0] / ours[0]:.2f} x, "
                  f"worst {figures[1] / ours[1]:.2f} x, Rss {figures[3] / ours[3]:.2f} x, "
                  f"Pss {figures[4] / ours[4]:.2f} x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
