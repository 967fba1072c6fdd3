#!/usr/bin/env python3
"""End-to-end tests of the Linux program's splash, help and signature page windows,
under Xvfb + openbox with trayer, and their places under Xfce's window manager (xfwm4
with xfce4-panel). The signature page runs in the browser helper, xinglu-tail-web; the
cases are in windows_cases.py.

    linux_windows_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402
import windows_cases  # noqa: E402
from linux_paste_test import PROGRAM  # noqa: E402
from programs import MAIN_TITLE  # noqa: E402
from windows_cases import PageServer  # noqa: E402
from xsession import wait_until  # noqa: E402


class WindowsTest(windows_cases.WindowsCases, unittest.TestCase):
    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls, trayer=True)

    def test_the_browser_helper_ends_with_the_program_even_when_killed(self):
        server = PageServer()
        self.addCleanup(server.close)
        proc, _, page = self.open_page(server)
        proc.send_signal(signal.SIGKILL)
        # Its input closes with the program: the helper and its page go.
        wait_until(lambda: not self.x.window_exists(page), timeout=self.step(),
                   message="the page's window goes with the program")


class XfceWindowsTest(unittest.TestCase):
    """Xfce's own window manager, xfwm4, with its panel along the top edge: the work
    area starts below the panel."""

    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls, wm="xfwm4", notifier=True)

    def test_the_centred_windows_stand_in_the_middle_of_the_work_area(self):
        x, program = self.x, self.program
        proc = program.start(x, program.prepare_app(x))
        self.addCleanup(x.stop, proc)
        x.wait_centred(program.wait_window(x, windows_cases.SPLASH_TITLE, proc))
        main = program.wait_window(x, MAIN_TITLE, proc)
        x.wait_centred(main)
        left, top, width, height = windows_cases.COMMAND4
        x.activate(main)
        x.click(windows_cases.px(left + width / 2), windows_cases.px(top + height / 2),
                window=main)
        x.wait_centred(program.wait_window(x, windows_cases.HELP_TITLE, proc,
                                           timeout=program.step_bound))


if __name__ == "__main__":
    programs.main(PROGRAM)
