#!/usr/bin/env python3
"""Prints key-to-text latency on a GNOME Wayland desktop: the installed program (the
Debian package) in a headless gnome-shell 48 in a Debian 13 root, as the end-to-end
tests run it (tests/e2e/gnome_wayland_test.py makes the root and passes the consent
dialogs). From the key's press, sent through mutter's remote desktop interface, to the
pasted text in the GTK 4 window's record: into a Wayland window (the key through the
GlobalShortcuts portal, Ctrl+V through the RemoteDesktop portal) and into an X window
through XWayland, median and worst over N presses at random moments. Needs root.

usage: bench/keys-wayland.py <linux build folder> [--presses N]
"""
import argparse
import glob
import os
import random
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import gnome_wayland_test as gw  # noqa: E402
from waits import WaitTimeout  # noqa: E402

TAILS = {1: "tail one 小尾巴"}


def latency(case, target, presses):
    ms = []
    for n in range(presses):
        time.sleep(random.uniform(0.05, 0.55))  # any moment
        count = len(target.record()["pastes"])
        start = time.monotonic()
        case.s.key("F8")
        deadline = start + 5
        while len(target.record()["pastes"]) == count:
            if time.monotonic() > deadline:
                raise WaitTimeout(f"press {n + 1}: no text in 5 s")
            time.sleep(0.001)
        ms.append((time.monotonic() - start) * 1000)
    return ms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--presses", type=int, default=30)
    args = parser.parse_args()
    debs = sorted(glob.glob(os.path.join(args.build, "dist", "xinglu-tail_*_amd64.deb")))
    if not debs:
        sys.exit(f"no Debian package in {args.build}/dist: cmake --build {args.build} --target deb")
    gw.DEB = os.path.abspath(debs[-1])
    gw.ROOT = os.path.abspath(os.path.join(args.build, "gnome-root"))
    gw.OUT = tempfile.mkdtemp(prefix="keys-wayland-")
    if reason := gw.why_not_runnable():
        sys.exit(f"keys-wayland: {reason}")
    gw.setUpModule()
    # One case of the end-to-end tests, run by hand: its session, its program's start.
    case = gw.GnomeWaylandTest("test_each_key_pastes_its_slot_into_a_wayland_window")
    case.setUp()
    try:
        case.start_with_consent(TAILS)
        with open("/proc/loadavg") as f:
            load = f.read().split()[0]
        print(f"gnome-shell 48 (Debian 13 root), load average {load}, {args.presses} presses each:")
        for wayland in (True, False):
            target = gw.Target(case.s, wayland=wayland)
            ms = latency(case, target, args.presses)
            kind = "a Wayland window (GTK 4)" if wayland else "an X window (GTK 4 on XWayland)"
            print(f"  F8 into {kind}: the press to the text {statistics.median(ms):.0f} ms "
                  f"median, {max(ms):.0f} ms worst")
            target.stop()
    finally:
        case.doCleanups()


if __name__ == "__main__":
    main()
