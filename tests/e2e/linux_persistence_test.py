#!/usr/bin/env python3
"""End-to-end tests of the Linux program's tail files and options file: what is edited
survives a restart, a first start without a data folder creates it at the close, and a
tail file that cannot be written is named in one message while the rest is saved.

    linux_persistence_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]
"""

import argparse
import json
import os
import shutil
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from xsession import wait_until  # noqa: E402

MAIN_TITLE = "星鹿仔贴吧小尾巴        By:Brisvan"
APP_TITLE = "星鹿仔贴吧小尾巴"
TARGET_TITLE = "tail-target 接收窗口"
PROGRAM = "xinglu-tail"
CLIENT_TWIPS = (7170, 8760)
TEXT1 = (240, 1800, 6735, 1695)
CHECK1 = (5040, 1440, 1815, 255)
BOUND = 10.0

CONFIG = {"app": None, "target": None}


def data_file(app, name):
    return os.path.join(app, "brisvan", name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class PersistenceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = xsession.XSession.for_class(cls)

    def start(self, app):
        program = self.x.start([os.path.join(app, PROGRAM)], name=PROGRAM, cwd=self.x.path("home"))
        self.addCleanup(self.x.stop, program)
        main = self.x.wait_window(name=MAIN_TITLE, pid=program.pid, timeout=30, proc=program)
        return program, main

    def close(self, program, main):
        self.x.activate(main)
        self.x.key("alt+F4")  # openbox's close: the window gets WM_DELETE_WINDOW

    def click(self, main, rect):
        scale = self.x.geometry(main)[2] / CLIENT_TWIPS[0]
        left, top, width, height = rect
        # mousemove --sync waits for a move: a pointer already there would never move.
        self.x.xdotool("mousemove", "0", "0")
        self.x.click(round((left + width / 2) * scale), round((top + height / 2) * scale),
                     window=main)

    def test_edits_survive_a_restart(self):
        app = xsession.prepare_app(CONFIG["app"], self.x.tmp, tails={1: "旧的尾巴"})
        program, main = self.start(app)
        self.x.activate(main)
        self.click(main, TEXT1)
        self.x.key("ctrl+a")
        self.x.type_text("edited tail")
        self.click(main, CHECK1)
        self.close(program, main)
        self.assertEqual(self.x.wait_exit(program, timeout=BOUND), 0, self.x.log(program))
        self.assertEqual(read(data_file(app, "xinglu1.txt")), b"edited tail\r\n")
        self.assertIn(b"Check1=1\r\n", read(data_file(app, "brisvan.ini")))
        saved = {n: read(data_file(app, n)) for n in xsession.TAIL_FILES + ("brisvan.ini",)}

        # The next run has the edits: F8 pastes the edited text and, ticked, Ctrl+Enter.
        program, main = self.start(app)
        record = os.path.join(app, "target-record.json")
        target = self.x.start([CONFIG["target"], TARGET_TITLE, record], name="tail-target")
        self.addCleanup(self.x.stop, target)
        self.x.activate(self.x.wait_window(name=TARGET_TITLE, pid=target.pid, proc=target))
        self.x.key("F8")

        def recorded():
            try:
                with open(record, encoding="utf-8") as f:
                    r = json.load(f)
            except (FileNotFoundError, json.JSONDecodeError):
                return None
            return r if "Ctrl+Return" in r["events"] else None

        r = wait_until(recorded, timeout=BOUND, message="the paste and Ctrl+Enter arrive")
        self.assertEqual(r["pastes"], ["edited tail"])
        self.x.stop(target)
        self.close(program, main)
        self.assertEqual(self.x.wait_exit(program, timeout=BOUND), 0, self.x.log(program))
        # Without edits a run leaves every file as it was: nothing grows.
        self.assertEqual({n: read(data_file(app, n)) for n in saved}, saved)

    def test_first_start_without_a_data_folder(self):
        app = xsession.prepare_app(CONFIG["app"], self.x.tmp)
        shutil.rmtree(os.path.join(app, "brisvan"))
        program, main = self.start(app)
        self.assertFalse(os.path.exists(os.path.join(app, "brisvan")))
        self.close(program, main)
        self.assertEqual(self.x.wait_exit(program, timeout=BOUND), 0, self.x.log(program))
        for name in xsession.TAIL_FILES:
            self.assertEqual(read(data_file(app, name)), b"\r\n", name)
        self.assertEqual(read(data_file(app, "brisvan.ini")),
                         b"[peizhi]\r\nCheck1=0\r\nCheck2=0\r\nCheck3=0\r\n")

    def test_read_only_tail_file_at_the_close(self):
        app = xsession.prepare_app(CONFIG["app"], self.x.tmp, tails={1: "一", 2: "二", 3: "三"})
        locked = data_file(app, "xinglu2.txt")
        os.chmod(locked, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.addCleanup(os.chmod, locked, stat.S_IRUSR | stat.S_IWUSR)
        program, main = self.start(app)
        self.x.activate(main)
        self.click(main, CHECK1)
        self.close(program, main)

        # One message box (the unit tests check that it names the file and nothing
        # else; Qt's boxes give their text to no outside tool on X11). OK ends it.
        box = self.x.wait_window(name=APP_TITLE, pid=program.pid, timeout=BOUND, proc=program)
        self.x.activate(box)
        self.x.key("Return")
        self.assertEqual(self.x.wait_exit(program, timeout=BOUND), 0, self.x.log(program))

        self.assertEqual(read(locked), xsession.tail_file_bytes("二"))
        self.assertEqual(read(data_file(app, "xinglu1.txt")), xsession.tail_file_bytes("一"))
        self.assertIn(b"Check1=1\r\n", read(data_file(app, "brisvan.ini")))
        self.assertFalse(os.path.exists(locked + ".tmp"))

    def test_unreadable_tail_file_stops_the_start(self):
        app = xsession.prepare_app(CONFIG["app"], self.x.tmp, tails={1: "一"},
                                   raw_tails={2: b"not\x00text"}, options={1: 1})
        before = {n: read(data_file(app, n)) for n in xsession.TAIL_FILES + ("brisvan.ini",)}
        program = self.x.start([os.path.join(app, PROGRAM)], name=PROGRAM,
                               cwd=self.x.path("home"))
        self.addCleanup(self.x.stop, program)
        box = self.x.wait_window(name=APP_TITLE, pid=program.pid, timeout=30, proc=program)
        self.assertEqual(self.x.find_windows(name=MAIN_TITLE, pid=program.pid), [])
        self.x.activate(box)
        self.x.key("Return")
        self.assertEqual(self.x.wait_exit(program, timeout=BOUND), 1, self.x.log(program))
        self.assertEqual({n: read(data_file(app, n)) for n in before}, before)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--app", required=True, help="the program's folder (<build>/app)")
    parser.add_argument("--target", required=True, help="the tail-target program")
    args, rest = parser.parse_known_args()
    CONFIG.update(app=args.app, target=args.target)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
