#!/usr/bin/env python3
"""End-to-end tests of the Linux program at the end of an X session: the X server
going away while the program runs saves what the window holds.

Without a session manager the X server ending is the end of the session. Each case
kills its own Xvfb, so each has a session of its own.

    linux_session_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import os
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402
import xsession  # noqa: E402
from paste_cases import CHECK1, CLIENT_TWIPS, TEXT1  # noqa: E402
from persistence_cases import OPTIONS_FILE, data_file, read  # noqa: E402
from programs import MAIN_TITLE  # noqa: E402

PROGRAM = programs.LinuxProgram(os.environ.get("TAIL_APP_DIR"), os.environ.get("TAIL_TARGET"))


class XServerGoneTest(unittest.TestCase):
    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()

    def click(self, x, main, rect):
        scale = x.geometry(main)[2] / CLIENT_TWIPS[0]
        left, top, width, height = rect
        x.xdotool("mousemove", "0", "0")  # --sync waits for a move
        x.click(round((left + width / 2) * scale), round((top + height / 2) * scale),
                window=main)

    def test_the_x_server_going_away_saves_the_edits(self):
        # Slot 2's file, if named, is read-only: the rest is saved and the code says so.
        cases = [
            ("all files written", False, 0),
            ("a read-only tail file", True, 1),
        ]
        for name, read_only, code in cases:
            with self.subTest(name), xsession.XSession(name="xserver-gone") as x:
                app = self.program.prepare_app(x, tails={1: "旧的尾巴", 2: "二"})
                # Missing files are created by the save, as at a close.
                os.remove(data_file(app, "xinglu3.txt"))
                locked = data_file(app, "xinglu2.txt")
                if read_only:
                    os.chmod(locked, stat.S_IRUSR)
                proc = self.program.start(x, app)
                try:
                    main = self.program.wait_window(x, MAIN_TITLE, proc)
                    x.activate(main)
                    self.click(x, main, TEXT1)
                    x.key("ctrl+a")
                    x.type_text("typed before the end")
                    self.click(x, main, CHECK1)
                    # The edits have arrived once F8 pastes them, with Ctrl+Enter.
                    target = self.program.start_target(x, app)
                    self.program.press(x, "F8")
                    xsession.wait_until(
                        lambda: (r := target.record()) and "Ctrl+Return" in r["events"] and r,
                        timeout=self.program.step_bound, message="F8 pastes the edit")
                    self.assertEqual(target.record()["pastes"], ["typed before the end"])
                    x.kill_display()
                    self.assertEqual(x.wait_exit(proc, timeout=self.program.step_bound), code,
                                     x.log(proc))
                finally:
                    x.stop(proc)
                    os.chmod(locked, stat.S_IRUSR | stat.S_IWUSR)
                self.assertEqual(read(data_file(app, "xinglu1.txt")), b"typed before the end\r\n")
                self.assertEqual(read(data_file(app, "xinglu3.txt")), b"\r\n")
                self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))
                self.assertEqual(read(locked), xsession.tail_file_bytes("二"))
                if read_only:
                    self.assertIn("xinglu2.txt", x.log(proc))


if __name__ == "__main__":
    programs.main(PROGRAM)
