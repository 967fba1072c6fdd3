#!/usr/bin/env python3
"""End-to-end tests of the Linux program's splash, help and signature page windows,
under Xvfb + openbox with trayer, and their places under Xfce's window manager (xfwm4
with xfce4-panel). The signature page runs in the browser helper, xinglu-tail-web; the
cases are in windows_cases.py.

    linux_windows_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]
"""

import os
import signal
import unittest

import program_base
import program_test
import windows_cases
from app_defs import (APP_TITLE, HELP_TITLE, MAIN_TITLE, PAGE_TITLE, SLOT, SPLASH_TITLE,
                      read_tail_file)
from page_server import PageServer
from program_base import click_control
from waits import holds_for, wait_until

PROGRAM = program_test.LINUX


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


    def helper_pid(self, proc):
        """The browser helper the program started."""
        def helper():
            for pid in program_base.child_pids(proc.pid):
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().strip() == "xinglu-tail-web":
                        return pid
            return None

        return wait_until(helper, timeout=self.step(), message="the browser helper runs")

    def message_text(self, box):
        """The text of one of the program's message boxes: its text is selectable, so
        a click on it, Ctrl+A and Ctrl+C put it on the clipboard."""
        self.x.activate(box)
        self.x.click(40, 24, window=box)
        self.x.key("ctrl+a", "ctrl+c")
        return wait_until(self.x.clipboard_read, timeout=self.step(),
                          message="the message's text on the clipboard")

    def test_a_helper_that_dies_is_told_once_and_the_main_window_keeps_its_edits(self):
        server = PageServer()
        self.addCleanup(server.close)
        app, proc, main = self.start_to_main({"signature": server.url}, raw_tails={1: b"old"})
        self.click(main, "Form1", SLOT[1].text)
        self.x.key("ctrl+a")
        self.x.type_text("edited in this run")
        page = self.open_window(main, "Command2", PAGE_TITLE, proc,
                                timeout=self.program.start_bound)
        wait_until(server.pages, timeout=self.program.start_bound, message="the page is requested")
        os.kill(self.helper_pid(proc), signal.SIGKILL)

        box = self.program.wait_message_box(self.x, proc, timeout=self.step())
        self.assertEqual(self.message_text(box), "无法打开个性签名大全窗口：网页辅助程序 "
                         "xinglu-tail-web 意外退出\n\n程序照常运行，小尾巴不受影响。")
        self.assertFalse(self.x.window_exists(page))
        # The keys paste while the message is shown: F8 puts slot 1's edited text on
        # the clipboard.
        self.x.key("F8")
        wait_until(lambda: self.x.clipboard_read() == "edited in this run",
                   timeout=self.step(), message="F8 pastes the edited slot")
        self.x.activate(box)
        self.x.key("Return")
        holds_for(lambda: not self.boxes(proc) and self.program.find_windows(
            self.x, MAIN_TITLE, proc), 1.0, message="told once; the main window stays")
        self.program.close_window(self.x, main)
        self.assertEqual(self.x.wait_exit(proc, timeout=self.step()), 0)
        self.assertEqual(read_tail_file(app, 1), b"edited in this run\r\n")

    def boxes(self, proc):
        return [w for w in self.program.find_windows(self.x, APP_TITLE, proc)
                if self.x.window_exists(w)]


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
        x.wait_centred(program.wait_window(x, SPLASH_TITLE, proc))
        main = program.wait_window(x, MAIN_TITLE, proc)
        x.wait_centred(main)
        x.activate(main)
        click_control(x, main, "Form1", "Command4")
        x.wait_centred(program.wait_window(x, HELP_TITLE, proc,
                                           timeout=program.step_bound))


if __name__ == "__main__":
    program_test.main(PROGRAM)
