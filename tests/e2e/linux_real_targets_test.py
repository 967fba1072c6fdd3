#!/usr/bin/env python3
"""End-to-end tests of the Linux program pasting into real programs: Chromium showing
a reply page served by the test, and Mousepad, a GTK editor. F10 opens a menu in both
unless the program takes it; CR LF line ends on the clipboard would put a CR into
Mousepad's file.

    linux_real_targets_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

Needs chromium, mousepad and dbus-daemon (dbus-run-session) besides the other tests'
packages. Each class starts its program and its target once.
"""

import program_test
import real_target_cases
from page_server import PageServer
from real_target_cases import REPLY_PAGE, REPLY_TITLE, TARGET_START_BOUND, ReplyPage
from waits import wait_until

PROGRAM = program_test.LINUX


class LinuxRealTargetTestCase(real_target_cases.RealTargetTestCase):
    program = PROGRAM


class ChromiumTest(real_target_cases.ReplyPageCases, LinuxRealTargetTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        x = cls.x
        server = PageServer(REPLY_PAGE, "/reply")
        cls.addClassCleanup(server.close)
        cls.page = ReplyPage(server)
        # A fresh profile; no sandbox, which Chromium cannot start with as root; none of
        # its own connections (this machine has no network beyond its own).
        browser = x.start(["chromium", "--no-sandbox", "--no-first-run", "--disable-gpu",
                           "--disable-background-networking", "--disable-component-update",
                           "--disable-sync", "--password-store=basic",
                           f"--user-data-dir={x.path('chromium-profile')}",
                           "--window-size=900,600", server.url], name="chromium")
        cls.addClassCleanup(x.stop, browser)
        wait_until(lambda: cls.page.of("ready"), timeout=TARGET_START_BOUND,
                   message="Chromium shows the reply page")
        cls.browser = x.wait_window(name=f"{REPLY_TITLE} - Chromium", pid=browser.pid,
                                    timeout=TARGET_START_BOUND)


class MousepadTest(real_target_cases.EditorCases, LinuxRealTargetTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        x = cls.x
        cls.document = x.path("reply.txt")
        open(cls.document, "wb").close()
        # GTK's settings (dconf) want a D-Bus session of their own.
        editor = x.start(["dbus-run-session", "--", "mousepad", cls.document], name="mousepad")
        cls.addClassCleanup(x.stop, editor)
        cls.editor = x.wait_window(name=f"{cls.document} - Mousepad", timeout=TARGET_START_BOUND,
                                   proc=editor)

    def saved(self, text):
        return self.program.pasted(text).encode("utf-8")  # UTF-8, as pasted


if __name__ == "__main__":
    program_test.main(PROGRAM)
