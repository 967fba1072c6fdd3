#!/usr/bin/env python3
"""End-to-end tests of the Windows program's splash, help and signature page windows
under Wine: where they stand and how large they are, what their links open, the page
the signature window requests from a local server (a page whose scripts ask for
dialogs) and that no dialog appears, and that the program runs on while any of its
windows is open.

    wine_windows_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

Wine's browser control requests the page but shows nothing: Wine's HTML engine is not
installed, so the tests check the request and the windows only.
"""

import http.server
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402
import xsession  # noqa: E402
from programs import MAIN_TITLE  # noqa: E402
from xsession import holds_for, wait_until  # noqa: E402

PROGRAM = programs.WineProgram(os.environ.get("TAIL_WIN_APP_DIR"),
                               os.environ.get("TAIL_WIN_TARGET"))

SPLASH_TITLE = "星鹿仔贴吧小尾巴"
HELP_TITLE = "介绍与帮助"
SIGNATURE_TITLE = "星鹿仔贴吧小尾巴    个性签名大全"
HOMEPAGE = "https://brisvan.example.com/home"
FORUM = "https://tieba.example.com/f?kw=test"


def px(twips):
    """Twips to pixels at 96 dpi, as the program rounds them."""
    return (twips * 96 + 720) // 1440


# Buttons of the main window and controls of the help window: (left, top, width,
# height) in twips in their window's client area.
SIGNATURES_BUTTON = (240, 8160, 1335, 495)
HELP_BUTTON = (2080, 8160, 1335, 495)
# The links' right parts: the captions left of them ("贴吧：", "博客：") reach into them.
HELP_FORUM_LINK = (240 + 1800, 2880 + 1440, 1200, 255)  # Label4 in Picture2
HELP_HOMEPAGE_LINK = (240 + 1800, 2880 + 1800, 1200, 255)  # Label8 in Picture2
HELP_CLOSE = (2280, 5400, 1095, 375)


class PageServer:
    """An HTTP server on 127.0.0.1 that counts the requests for its one page, a page
    that calls alert and confirm and has a script error."""

    PAGE = (b"<html><head><title>sig</title></head><body>signatures"
            b"<script>alert('alert');confirm('confirm?');no_such_function();</script>"
            b"</body></html>")

    def __init__(self):
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(PageServer.PAGE)))
                self.end_headers()
                self.wfile.write(PageServer.PAGE)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/sig?user=1"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class WineWindowsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        PROGRAM.check()
        cls.x = PROGRAM.session(cls)
        cls.server = PageServer()
        cls.addClassCleanup(cls.server.close)

    def launch(self, raw_tails=None):
        """Starts the program with the web addresses set; waits for the main window."""
        x = self.x
        app = PROGRAM.prepare_app(x, raw_tails=raw_tails)
        with open(os.path.join(app, "brisvan", "brisvan.ini"), "wb") as f:
            f.write((f"[web]\r\nhomepage={HOMEPAGE}\r\nforum={FORUM}\r\n"
                     f"signature={self.server.url}\r\n").encode("ascii"))
        proc = PROGRAM.start(x, app)
        self.addCleanup(x.stop, proc)
        return app, proc

    def main_window(self, proc):
        return PROGRAM.wait_window(self.x, MAIN_TITLE, proc)

    def click(self, window, rect):
        left, top, width, height = rect
        self.x.click(px(left + width // 2), px(top + height // 2), window=window)

    def open_window(self, main, button, title, proc):
        self.x.activate(main)
        self.click(main, button)
        return PROGRAM.wait_window(self.x, title, proc, timeout=PROGRAM.step_bound)

    def our_windows(self):
        """The names of the program's mapped top-level windows (Wine's class is the exe's)."""
        return sorted(self.x.window_name(w)
                      for w in self.x.find_windows(class_name=PROGRAM.executable))

    def stacking(self):
        """The managed windows from the bottom one to the top one."""
        out = self.x.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
        return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()]

    def opened(self):
        try:
            with open(self.x.xdg_open_log) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def assert_centred(self, window, size):
        x, y, width, height = self.x.geometry(window)
        self.assertEqual((width, height), size)
        screen_w, screen_h = (int(v) for v in xsession.DEFAULT_SCREEN.split("x")[:2])
        # Centred on the work area; a frame openbox adds may shift it a little.
        self.assertLess(abs(x + width / 2 - screen_w / 2), 20)
        self.assertLess(abs(y + height / 2 - screen_h / 2), 40)

    def test_the_splash_comes_alone_and_hands_over_to_the_main_window(self):
        _, proc = self.launch()
        x = self.x
        splash = PROGRAM.wait_window(x, SPLASH_TITLE, proc)
        self.assertEqual(x.find_windows(name=MAIN_TITLE), [], "the main window waits")
        # 6680 x 4500 twips; no frame of its own or of the window manager.
        self.assert_centred(splash, (445, 300))
        frame = x.run(["xprop", "-id", str(splash), "_NET_FRAME_EXTENTS"]).stdout
        self.assertIn("= 0, 0, 0, 0", frame)
        state = x.run(["xprop", "-id", str(splash), "_NET_WM_STATE"]).stdout
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state, "no taskbar button")
        main = self.main_window(proc)
        wait_until(lambda: x.find_windows(name=SPLASH_TITLE) == [], timeout=PROGRAM.step_bound,
                   message="the splash has gone")
        self.assertEqual(self.our_windows(), [MAIN_TITLE])
        self.assertTrue(x.window_exists(main))

    def test_the_help_window_opens_its_links_and_closes(self):
        _, proc = self.launch()
        main = self.main_window(proc)
        help_window = self.open_window(main, HELP_BUTTON, HELP_TITLE, proc)
        self.assert_centred(help_window, (px(5445), px(5940)))
        self.click(help_window, HELP_FORUM_LINK)
        wait_until(lambda: self.opened() == [FORUM], timeout=PROGRAM.step_bound,
                   message="the forum address reaches xdg-open")
        self.click(help_window, HELP_HOMEPAGE_LINK)
        wait_until(lambda: self.opened() == [FORUM, HOMEPAGE], timeout=PROGRAM.step_bound,
                   message="the homepage address reaches xdg-open")
        self.click(help_window, HELP_CLOSE)
        wait_until(lambda: self.x.find_windows(name=HELP_TITLE) == [],
                   timeout=PROGRAM.step_bound, message="关闭 closes the help window")
        self.assertIsNone(proc.poll(), "the main window keeps the program running")

    def test_the_signature_window_requests_its_page_and_shows_no_dialog(self):
        del self.server.requests[:]
        _, proc = self.launch()
        x = self.x
        main = self.main_window(proc)
        page = self.open_window(main, SIGNATURES_BUTTON, SIGNATURE_TITLE, proc)
        left, top, width, height = x.geometry(page)
        self.assertEqual((width, height), (px(8475), px(8490)))
        self.assertEqual((left, top), (px(3465), px(675)), "its client area's corner")
        wait_until(lambda: self.server.requests, timeout=PROGRAM.step_bound,
                   message="the page is requested")
        self.assertEqual(self.server.requests, ["/sig?user=1"])
        # The page's alert, confirmation and script error: no window of their own.
        holds_for(lambda: self.our_windows() == sorted([MAIN_TITLE, SIGNATURE_TITLE]), 2.0,
                  message="only the two windows are shown")
        # Again: the open window comes in front of the main window; its page is not
        # loaded again. (openbox leaves the focus where the click was.)
        x.activate(main)
        self.assertLess(self.stacking().index(page), self.stacking().index(main))
        self.click(main, SIGNATURES_BUTTON)
        wait_until(lambda: self.stacking().index(page) > self.stacking().index(main),
                   timeout=PROGRAM.step_bound, message="the signature window comes forward")
        holds_for(lambda: len(self.server.requests) == 1, 1.5, message="no second request")
        self.assertEqual(len(x.find_windows(name=SIGNATURE_TITLE)), 1)

    def test_the_program_runs_on_until_its_last_window_closes(self):
        app, proc = self.launch(raw_tails={1: b"kept"})
        x = self.x
        main = self.main_window(proc)
        help_window = self.open_window(main, HELP_BUTTON, HELP_TITLE, proc)
        PROGRAM.close_window(x, main)
        wait_until(lambda: x.find_windows(name=MAIN_TITLE) == [], timeout=PROGRAM.step_bound,
                   message="the main window closes")
        # Written at the main window's close, with the line end a save adds.
        wait_until(lambda: xsession.read_tail_file(app, 1) == b"kept\r\n",
                   timeout=PROGRAM.step_bound, message="the tail files are written")
        holds_for(lambda: proc.poll() is None, 1.0, message="the help window keeps it running")
        PROGRAM.close_window(x, help_window)
        self.assertEqual(x.wait_exit(proc, timeout=PROGRAM.step_bound), 0)


if __name__ == "__main__":
    programs.main(PROGRAM)
