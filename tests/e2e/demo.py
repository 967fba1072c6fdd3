#!/usr/bin/env python3
"""Shows the program at work on a private virtual display.

Starts Xvfb, openbox and trayer, copies the program's folder to a temporary folder with a
sample tail in slot 1, starts the program and a text window, presses F8 in the text
window, prints what arrived there and saves a screenshot. Everything started is ended
before it returns. Exit code 0 when the tail arrived.

    demo.py --app <build>/app --target <build>/tests/targets/tail-target [--screenshot FILE]
"""

import argparse
import json
import os
import sys
import tempfile
import time

import app_defs
import waits
import x_session
from app_defs import MAIN_TITLE

TARGET_TITLE = "文字窗口 (demo text window)"
SAMPLE = "星鹿仔的小尾巴：这段文字是按 F8 贴进来的。"


def read_record(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (FileNotFoundError, json.JSONDecodeError):
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the program's folder (<build>/app)")
    parser.add_argument("--target", required=True, help="the tail-target program")
    parser.add_argument("--screenshot", help="where to save the screenshot (PNG)")
    args = parser.parse_args()
    shot = args.screenshot or os.path.join(
        tempfile.gettempdir(), time.strftime("xinglu-tail-demo-%Y%m%d-%H%M%S.png"))

    with x_session.XSession(name="demo", trayer=True) as x:
        print(f"virtual display {x.display} with openbox and trayer")
        app = app_defs.prepare_app(args.app, x.tmp, tails={1: SAMPLE})
        print(f"program folder copied to {app}; slot 1 (F8) holds: {SAMPLE}")
        program = x.start([os.path.join(app, "xinglu-tail")], name="xinglu-tail")
        main_window = x.wait_window(name=MAIN_TITLE, pid=program.pid, timeout=30, proc=program)
        print("the program's main window is up")

        record = x.path("record.json")
        target = x.start([args.target, TARGET_TITLE, record], name="tail-target")
        target_window = x.wait_window(name=TARGET_TITLE, pid=target.pid, proc=target)
        # Side by side: the text window left of the centred main window.
        left = x.geometry(main_window)[0]
        x.xdotool("windowsize", "--sync", str(target_window), str(max(left - 30, 200)), "360")
        x.xdotool("windowmove", "--sync", str(target_window), "10", "40")
        x.activate(target_window)
        print("pressing F8 in the text window")
        x.key("F8")
        try:
            # "painted": the text window has drawn what arrived, ready for the picture.
            arrived = waits.wait_until(
                lambda: (r := read_record(record)) and r["pastes"] and r["painted"] == r["text"]
                and r, timeout=5, message="the tail arrives in the text window")
        except waits.WaitTimeout as e:
            arrived = None
            print(f"nothing arrived: {e}\nprogram output:\n{x.log(program)}")
        x.screenshot(shot)

    if arrived:
        print("the text window received:")
        print("  " + arrived["text"].rstrip("\n").replace("\n", "\n  "))
        print(f"  (keys it saw: {', '.join(arrived['events'])})")
    print(f"screenshot: {shot}")
    return 0 if arrived and arrived["text"].startswith(SAMPLE) else 1


if __name__ == "__main__":
    sys.exit(main())
