#!/usr/bin/env python3
"""End-to-end tests of the Windows program's tail files and options file under Wine:
what is edited survives a restart, a first start without a data folder creates it at
the close, a read-only tail file is named in one message while the rest is saved, and
an unreadable tail file stops the start.

    wine_persistence_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]
"""

import argparse
import json
import os
import shutil
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winesession  # noqa: E402
import xsession  # noqa: E402
from xsession import wait_until  # noqa: E402

MAIN_TITLE = "星鹿仔贴吧小尾巴        By:Brisvan"
APP_TITLE = "星鹿仔贴吧小尾巴"
TARGET_TITLE = "win32_target 接收窗口"
PROGRAM = "xinglu-tail.exe"
CLIENT_TWIPS = (7170, 8760)
TEXT1 = (240, 1800, 6735, 1695)
CHECK1 = (5040, 1440, 1815, 255)
START_BOUND = 60.0  # Wine's first start of a program in a new prefix can be slow
BOUND = 15.0

CONFIG = {"app": None, "target": None}


def data_file(app, name):
    return os.path.join(app, "brisvan", name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def snapshot(app):
    return {n: read(data_file(app, n)) for n in xsession.TAIL_FILES + ("brisvan.ini",)}


class WinePersistenceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.w = winesession.WineSession.for_class(cls)

    def start(self, app):
        program = self.w.start_exe(os.path.join(app, PROGRAM), name="xinglu-tail", cwd=app)
        self.addCleanup(self.w.stop, program)
        return program

    def start_shown(self, app):
        program = self.start(app)
        main = self.w.wait_window(name=MAIN_TITLE, timeout=START_BOUND, proc=program)
        return program, main

    def close(self, main):
        self.w.activate(main)
        self.w.key("alt+F4")  # openbox's close: Wine turns it into WM_CLOSE

    def click(self, main, rect):
        scale = self.w.geometry(main)[2] / CLIENT_TWIPS[0]
        left, top, width, height = rect
        # mousemove --sync waits for a move: a pointer already there would never move.
        self.w.xdotool("mousemove", "0", "0")
        self.w.click(round((left + width / 2) * scale), round((top + height / 2) * scale),
                     window=main)

    def test_edits_survive_a_restart(self):
        app = xsession.prepare_app(CONFIG["app"], self.w.tmp, tails={1: "旧的尾巴"})
        program, main = self.start_shown(app)
        self.w.activate(main)
        self.click(main, TEXT1)
        self.w.key("ctrl+a")
        self.w.type_text("edited tail")
        self.click(main, CHECK1)
        self.close(main)
        self.assertEqual(self.w.wait_exit(program, timeout=BOUND), 0, self.w.log(program))
        self.assertEqual(read(data_file(app, "xinglu1.txt")), b"edited tail\r\n")
        self.assertIn(b"Check1=1\r\n", read(data_file(app, "brisvan.ini")))
        saved = snapshot(app)

        # The next run has the edits: F8 pastes the edited text and, ticked, Ctrl+Enter.
        program, main = self.start_shown(app)
        record = os.path.join(app, "target-record.json")
        target = self.w.start_exe(CONFIG["target"], [TARGET_TITLE, winesession.windows_path(record)],
                                  name="win32_target")
        self.addCleanup(self.w.stop, target)
        self.w.activate(self.w.wait_window(name=TARGET_TITLE, timeout=START_BOUND, proc=target))

        def recorded(done=lambda r: True):
            try:
                with open(record, encoding="utf-8") as f:
                    r = json.load(f)
            except (FileNotFoundError, json.JSONDecodeError):
                return None
            return r if done(r) else None

        wait_until(recorded, message="the target writes its first record")
        self.w.key("F8")
        r = wait_until(lambda: recorded(lambda r: "Ctrl+Return" in r["events"]), timeout=BOUND,
                       message="the paste and Ctrl+Enter arrive")
        self.assertEqual(r["pastes"], ["edited tail"])
        self.w.stop(target)
        self.close(main)
        self.assertEqual(self.w.wait_exit(program, timeout=BOUND), 0, self.w.log(program))
        # Without edits a run leaves every file as it was: nothing grows.
        self.assertEqual(snapshot(app), saved)

    def test_first_start_without_a_data_folder(self):
        app = xsession.prepare_app(CONFIG["app"], self.w.tmp)
        shutil.rmtree(os.path.join(app, "brisvan"))
        program, main = self.start_shown(app)
        self.assertFalse(os.path.exists(os.path.join(app, "brisvan")))
        self.close(main)
        self.assertEqual(self.w.wait_exit(program, timeout=BOUND), 0, self.w.log(program))
        for name in xsession.TAIL_FILES:
            self.assertEqual(read(data_file(app, name)), b"\r\n", name)
        self.assertEqual(read(data_file(app, "brisvan.ini")),
                         b"[peizhi]\r\nCheck1=0\r\nCheck2=0\r\nCheck3=0\r\n")

    def test_read_only_tail_file_at_the_close(self):
        app = xsession.prepare_app(CONFIG["app"], self.w.tmp, tails={1: "一", 2: "二", 3: "三"})
        locked = data_file(app, "xinglu2.txt")
        os.chmod(locked, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.addCleanup(os.chmod, locked, stat.S_IRUSR | stat.S_IWUSR)
        program, main = self.start_shown(app)
        self.w.activate(main)
        self.click(main, CHECK1)
        self.close(main)

        # One message box (the unit tests check that it names the file and nothing
        # else; Wine's message box gives its text to no outside tool). OK ends it.
        box = self.w.wait_window(name=APP_TITLE, timeout=BOUND, proc=program)
        self.w.activate(box)
        self.w.key("Return")
        self.assertEqual(self.w.wait_exit(program, timeout=BOUND), 0, self.w.log(program))

        self.assertEqual(read(locked), xsession.tail_file_bytes("二"))
        self.assertEqual(read(data_file(app, "xinglu1.txt")), xsession.tail_file_bytes("一"))
        self.assertIn(b"Check1=1\r\n", read(data_file(app, "brisvan.ini")))
        self.assertFalse(os.path.exists(locked + ".tmp"))

    def test_unreadable_tail_file_stops_the_start(self):
        app = xsession.prepare_app(CONFIG["app"], self.w.tmp, tails={1: "一"},
                                   raw_tails={2: b"not\x00text"}, options={1: 1})
        before = snapshot(app)
        program = self.start(app)
        box = self.w.wait_window(name=APP_TITLE, timeout=START_BOUND, proc=program)
        self.assertEqual(self.w.find_windows(name=MAIN_TITLE), [])
        self.w.activate(box)
        self.w.key("Return")
        self.assertEqual(self.w.wait_exit(program, timeout=BOUND), 1, self.w.log(program))
        self.assertEqual(snapshot(app), before)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--app", required=True, help="the program's folder (<win-build>/app)")
    parser.add_argument("--target", required=True, help="win32_target.exe")
    args, rest = parser.parse_known_args()
    CONFIG.update(app=args.app, target=args.target)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
