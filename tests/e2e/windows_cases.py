"""Cases of the splash, help and signature page windows, shared by the Linux and the
Windows program. WindowsCases holds the test bodies; a desktop's module mixes it into
a unittest.TestCase whose `program` is a programs.LinuxProgram or WineProgram and whose
`x` is that program's session.

Sizes and places are in twips, as the windows' definitions give them, and checked in
pixels at the session's 96 dots per inch (15 twips to the pixel).
"""

import http.server
import os
import threading

from programs import MAIN_TITLE
from xsession import holds_for, wait_until

SPLASH_TITLE = "星鹿仔贴吧小尾巴"
HELP_TITLE = "介绍与帮助"
PAGE_TITLE = "星鹿仔贴吧小尾巴    个性签名大全"
SPLASH_CLIENT = (6680, 4500)
HELP_CLIENT = (5445, 5940)
PAGE_CLIENT = (8475, 8490)
PAGE_CORNER = (3465, 675)  # the signature page's client area on the screen
# Controls, (left, top, width, height) in their window's client area, in twips.
COMMAND2 = (240, 8160, 1335, 495)  # "签名大全", main window
COMMAND4 = (2080, 8160, 1335, 495)  # "使用说明", main window
HELP_CLOSE = (2280, 5400, 1095, 375)  # "关闭"
PAGE_CLOSE = (3480, 7800, 1575, 495)  # "关闭"
# The help window's links, inside its panel Picture2 at (240, 2880).
FORUM_LINK = (240 + 960, 2880 + 1440, 1200, 255)  # "点击进入"
HOMEPAGE_LINK = (240 + 960, 2880 + 1800, 1800, 255)  # the homepage's address
FORUM = "https://tieba.example.org/f?kw=test"
HOMEPAGE = "https://home.example.org/"
DPI_SCALE = 15  # twips to the pixel at 96 dpi
STEP = 10.0  # bounds a failing wait, seconds

# An alert, a confirmation and a script error; then a request that says what the
# confirmation answered: the page went on, nobody had to close a dialog.
PAGE = b"""<html><body><p>signatures</p><script>
alert("alert");
var answer = confirm("confirm");
new Image().src = "/after?confirm=" + answer;
undefinedFunction();
</script></body></html>"""


class PageServer:
    """Serves PAGE on 127.0.0.1 and counts the requests, by path."""

    def __init__(self):
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(PAGE)))
                self.end_headers()
                self.wfile.write(PAGE)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        # A token in the address, as the real one carries: it must never be logged.
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/sig?bd_sig=token5f0c3a9e"

    def pages(self):
        return [r for r in self.requests if r.startswith("/sig")]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def px(twips):
    return round(twips / DPI_SCALE)


class WindowsCases:
    def start(self, web=None):
        """Starts the program with [web] settings in its options file; returns
        (app folder, process)."""
        x, program = self.x, self.program
        app = program.prepare_app(x, options={1: 0, 2: 0, 3: 0})
        ini = os.path.join(app, "brisvan", "brisvan.ini")
        with open(ini, "ab") as f:
            lines = ["[web]"] + [f"{k}={v}" for k, v in (web or {}).items()]
            f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
        proc = program.start(x, app)
        self.addCleanup(x.stop, proc)
        return app, proc

    def start_to_main(self, web=None):
        app, proc = self.start(web)
        return app, proc, self.program.wait_window(self.x, MAIN_TITLE, proc)

    def xprop(self, wid, prop):
        return self.x.run(["xprop", "-id", str(wid), prop], check=False).stdout

    def window(self, title, timeout=STEP):
        """The one window titled `title`, of whichever process shows it."""
        return self.x.wait_window(name=title, timeout=timeout)

    def gone(self, title):
        wait_until(lambda: not self.x.find_windows(name=title), timeout=STEP,
                   message=f"{title} closes")

    def click(self, wid, rect):
        left, top, width, height = rect
        self.x.activate(wid)
        self.x.click(px(left + width / 2), px(top + height / 2), window=wid)

    def opened(self):
        try:
            with open(self.x.xdg_open_log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def assert_client(self, wid, client):
        _, _, width, height = self.x.geometry(wid)
        self.assertEqual((width, height), (px(client[0]), px(client[1])))

    def assert_centred(self, wid):
        screen_w, screen_h = self.screen()
        x, y, width, height = self.x.geometry(wid)
        extents = self.xprop(wid, "_NET_FRAME_EXTENTS").split("=")
        left, right, top, bottom = (
            (int(v) for v in extents[1].split(",")) if len(extents) == 2 else (0, 0, 0, 0))
        self.assertLessEqual(abs(x - left + (left + width + right) / 2 - screen_w / 2), 1)
        self.assertLessEqual(abs(y - top + (top + height + bottom) / 2 - screen_h / 2),
                             (top + bottom) / 2 + 1)

    def titles(self):
        """The titles of the windows shown, but the tray host's and the window manager's."""
        tray = set(self.x.find_windows(pid=self.x.trayer.pid)) if self.x.trayer else set()
        shown = self.x.xdotool("search", "--onlyvisible", "--name", "", check=False).split()
        return [t for w in map(int, shown)
                if w not in tray and (t := self.x.window_name(w)) and t != "Openbox"]

    def screen(self):
        out = self.x.run(["xwininfo", "-root"]).stdout
        v = dict(line.strip().split(": ", 1) for line in out.splitlines()
                 if line.strip().startswith(("Width", "Height")))
        return int(v["Width"]), int(v["Height"])

    # --- the cases ---------------------------------------------------------------------

    def test_the_splash_shows_alone_then_hands_over_to_the_main_window(self):
        _, proc = self.start()
        splash = self.program.wait_window(self.x, SPLASH_TITLE, proc)
        self.assertFalse(self.program.find_windows(self.x, MAIN_TITLE, proc),
                         "the main window waits for the splash")
        self.assert_client(splash, SPLASH_CLIENT)
        self.assert_centred(splash)
        # No border: the window manager frames it with nothing.
        self.assertIn("0, 0, 0, 0", self.xprop(splash, "_NET_FRAME_EXTENTS"))
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.xprop(splash, "_NET_WM_STATE"))
        self.program.wait_window(self.x, MAIN_TITLE, proc)
        self.assertFalse(self.program.find_windows(self.x, SPLASH_TITLE, proc),
                         "the splash is gone")
        self.assertIsNone(proc.poll())

    def test_the_help_window_opens_its_links_and_closes(self):
        _, _, main = self.start_to_main({"forum": FORUM, "homepage": HOMEPAGE})
        self.click(main, COMMAND4)
        helpw = self.window(HELP_TITLE)
        self.assert_client(helpw, HELP_CLIENT)
        self.assert_centred(helpw)
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", self.xprop(helpw, "_NET_WM_STATE"))
        self.click(helpw, FORUM_LINK)
        wait_until(lambda: self.opened() == [FORUM], timeout=STEP, message="the forum opens")
        self.click(helpw, HOMEPAGE_LINK)
        wait_until(lambda: self.opened() == [FORUM, HOMEPAGE], timeout=STEP,
                   message="the homepage opens")
        self.click(helpw, HELP_CLOSE)
        self.gone(HELP_TITLE)

    def test_the_signature_page_shows_no_dialog_and_loads_once_per_opening(self):
        server = PageServer()
        self.addCleanup(server.close)
        _, proc, main = self.start_to_main({"signature": server.url})
        self.click(main, COMMAND2)
        page = self.window(PAGE_TITLE, timeout=30)
        self.assert_client(page, PAGE_CLIENT)
        x, y, _, _ = self.x.geometry(page)
        self.assertEqual((x, y), (px(PAGE_CORNER[0]), px(PAGE_CORNER[1])))
        wait_until(lambda: "/after?confirm=false" in server.requests, timeout=30,
                   message="the page runs past its alert and confirmation")
        self.assertEqual(sorted(self.titles()), sorted([MAIN_TITLE, PAGE_TITLE]),
                         "no dialog window")
        # A second "签名大全" brings the open page forward without reloading it.
        self.click(main, COMMAND2)
        wait_until(lambda: self.x.active_window() == page, timeout=STEP,
                   message="the page comes forward")
        holds_for(lambda: len(server.pages()) == 1, 1.0, message="no reload")
        self.click(page, PAGE_CLOSE)
        self.gone(PAGE_TITLE)
        self.click(main, COMMAND2)
        self.window(PAGE_TITLE, timeout=30)
        wait_until(lambda: len(server.pages()) == 2, timeout=30, message="loaded again")
        self.assertNotIn(server.url, self.x.log(proc), "the address is never logged")

    def test_the_program_runs_until_its_last_window_closes(self):
        _, proc, main = self.start_to_main()
        self.click(main, COMMAND4)
        helpw = self.window(HELP_TITLE)
        self.program.close_window(self.x, main)
        self.gone(MAIN_TITLE)
        holds_for(lambda: proc.poll() is None, 1.0, message="the help window keeps it running")
        self.click(helpw, HELP_CLOSE)
        self.assertEqual(self.x.wait_exit(proc, timeout=STEP), 0)
