"""Cases of the splash, help and signature page windows, shared by the Linux and the
Windows program. WindowsCases holds the test bodies; a desktop's module mixes it into
a unittest.TestCase whose `program` is a programs.LinuxProgram or WineProgram and whose
`x` is that program's session. Which windows belong to the program is the Program's
to say (on Linux the signature page is a window of the helper xinglu-tail-web).

Sizes and places are in twips, as the windows' definitions give them, and checked in
pixels at the session's 96 dots per inch (15 twips to the pixel).
"""

import http.server
import os
import threading

import xsession
from programs import APP_TITLE, MAIN_TITLE
from xsession import holds_for, wait_until

SPLASH_TITLE = APP_TITLE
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
# The homepage's address (Label8, from 960) near its left end, where the caption
# "博客：" before it (Label7, from 240 to 1695) lies under it.
HOMEPAGE_LINK_START = (240 + 960, 2880 + 1800, 180, 255)
FORUM = "https://tieba.example.org/f?kw=test"
HOMEPAGE = "https://home.example.org/"
DPI_SCALE = 15  # twips to the pixel at 96 dpi

# An alert, a confirmation and a script error; then a request that says what the
# confirmation answered: the page went on, nobody had to close a dialog.
PAGE = b"""<html><body><p>signatures</p><script>
alert("alert");
var answer = confirm("confirm");
new Image().src = "/after?confirm=" + answer;
undefinedFunction();
</script></body></html>"""


class PageServer:
    """Serves `page` (PAGE by default) on 127.0.0.1 and counts the requests, by path.
    `path` is the address's path and query. What the page POSTs is kept in `posts`, the
    bodies as bytes, in order of arrival."""

    # A token in the address, as the real one carries: it must never be logged.
    def __init__(self, page=PAGE, path="/sig?bd_sig=token5f0c3a9e"):
        self.requests = []
        self.posts = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", 0))
                server.posts.append(self.rfile.read(length))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}{path}"

    def pages(self):
        return [r for r in self.requests if r.startswith("/sig")]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def px(twips):
    return round(twips / DPI_SCALE)


class WindowsCases:
    def start(self, web=None, raw_tails=None):
        """Starts the program with [web] settings in its options file; returns
        (app folder, process)."""
        x, program = self.x, self.program
        app = program.prepare_app(x, options={1: 0, 2: 0, 3: 0}, raw_tails=raw_tails)
        ini = os.path.join(app, "brisvan", "brisvan.ini")
        with open(ini, "ab") as f:
            lines = ["[web]"] + [f"{k}={v}" for k, v in (web or {}).items()]
            f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
        proc = program.start(x, app)
        self.addCleanup(x.stop, proc)
        return app, proc

    def start_to_main(self, web=None, raw_tails=None):
        app, proc = self.start(web, raw_tails)
        return app, proc, self.program.wait_window(self.x, MAIN_TITLE, proc)

    def step(self):
        return self.program.step_bound

    def xprop(self, wid, prop):
        return self.x.run(["xprop", "-id", str(wid), prop], check=False).stdout

    def open_window(self, main, button, title, proc, timeout=None):
        """Clicks `button` of the main window; the window titled `title` it opens."""
        self.click(main, button)
        return self.program.wait_window(self.x, title, proc, timeout=timeout or self.step())

    def gone(self, title, proc):
        wait_until(lambda: not self.program.find_windows(self.x, title, proc),
                   timeout=self.step(), message=f"{title} closes")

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

    def screen(self):
        out = self.x.run(["xwininfo", "-root"]).stdout
        v = dict(line.strip().split(": ", 1) for line in out.splitlines()
                 if line.strip().startswith(("Width", "Height")))
        return int(v["Width"]), int(v["Height"])

    def stacking(self):
        """The managed windows from the bottom one to the top one."""
        out = self.x.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
        return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()]

    def above(self, upper, lower):
        order = self.stacking()
        return order.index(upper) > order.index(lower)

    def open_page(self, server):
        """Starts the program on `server`'s page and opens the signature page; returns
        (process, main window, page window) once the page is requested."""
        _, proc, main = self.start_to_main({"signature": server.url})
        page = self.open_window(main, COMMAND2, PAGE_TITLE, proc,
                                timeout=self.program.start_bound)
        wait_until(server.pages, timeout=self.program.start_bound,
                   message="the page is requested")
        return proc, main, page

    def assert_only(self, proc, titles, message):
        holds_for(lambda: sorted(self.program.shown_titles(self.x, proc)) == sorted(titles),
                  1.0, message=message)

    # --- the cases ---------------------------------------------------------------------

    def test_the_splash_shows_alone_then_hands_over_to_the_main_window(self):
        _, proc = self.start()
        splash = self.program.wait_window(self.x, SPLASH_TITLE, proc)
        self.assertFalse(self.program.find_windows(self.x, MAIN_TITLE, proc),
                         "the main window waits for the splash")
        self.assert_client(splash, SPLASH_CLIENT)
        self.assert_centred(splash)
        # No border: the window manager frames it with nothing.
        self.assertIn("= 0, 0, 0, 0", self.xprop(splash, "_NET_FRAME_EXTENTS"))
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.xprop(splash, "_NET_WM_STATE"),
                      "no taskbar button")
        self.program.wait_window(self.x, MAIN_TITLE, proc)
        self.assertFalse(self.program.find_windows(self.x, SPLASH_TITLE, proc),
                         "the splash is gone")
        self.assertEqual(self.program.shown_titles(self.x, proc), [MAIN_TITLE])

    def test_the_help_window_opens_its_links_and_closes(self):
        _, proc, main = self.start_to_main({"forum": FORUM, "homepage": HOMEPAGE})
        helpw = self.open_window(main, COMMAND4, HELP_TITLE, proc)
        self.assert_client(helpw, HELP_CLIENT)
        self.assert_centred(helpw)
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", self.xprop(helpw, "_NET_WM_STATE"))
        self.click(helpw, FORUM_LINK)
        wait_until(lambda: self.opened() == [FORUM], timeout=self.step(),
                   message="the forum opens")
        # Over the caption's end the link lies on top: the click is the link's.
        self.click(helpw, HOMEPAGE_LINK_START)
        wait_until(lambda: self.opened() == [FORUM, HOMEPAGE], timeout=self.step(),
                   message="the homepage opens")
        self.click(helpw, HELP_CLOSE)
        self.gone(HELP_TITLE, proc)
        self.assertIsNone(proc.poll(), "the main window keeps the program running")

    def test_the_signature_page_shows_no_dialog_and_loads_once_per_opening(self):
        server = PageServer()
        self.addCleanup(server.close)
        proc, main, page = self.open_page(server)
        self.assert_client(page, PAGE_CLIENT)
        x, y, _, _ = self.x.geometry(page)
        self.assertEqual((x, y), (px(PAGE_CORNER[0]), px(PAGE_CORNER[1])))
        self.assertEqual(server.pages(), [server.url[server.url.index("/sig"):]])
        self.assert_only(proc, [MAIN_TITLE, PAGE_TITLE], "no dialog window")
        # A second "签名大全" brings the open page forward without reloading it.
        self.x.activate(main)
        self.assertTrue(self.above(main, page))
        self.click(main, COMMAND2)
        wait_until(lambda: self.above(page, main), timeout=self.step(),
                   message="the page comes forward")
        holds_for(lambda: len(server.pages()) == 1, 1.0, message="no reload")
        self.assertEqual(len(self.program.find_windows(self.x, PAGE_TITLE, proc)), 1)
        self.click(page, PAGE_CLOSE)
        self.gone(PAGE_TITLE, proc)
        self.open_window(main, COMMAND2, PAGE_TITLE, proc, timeout=self.program.start_bound)
        wait_until(lambda: len(server.pages()) == 2, timeout=self.program.start_bound,
                   message="loaded again")
        self.assertNotIn(server.url, self.x.log(proc), "the address is never logged")

    def test_the_page_runs_past_its_dialogs(self):
        server = PageServer()
        self.addCleanup(server.close)
        proc, _, _ = self.open_page(server)
        wait_until(lambda: "/after?confirm=false" in server.requests,
                   timeout=self.program.start_bound,
                   message="the page runs past its alert and confirmation")
        self.assert_only(proc, [MAIN_TITLE, PAGE_TITLE], "no dialog window")

    def test_the_program_runs_until_its_last_window_closes(self):
        app, proc, main = self.start_to_main(raw_tails={1: b"kept"})
        helpw = self.open_window(main, COMMAND4, HELP_TITLE, proc)
        self.program.close_window(self.x, main)
        self.gone(MAIN_TITLE, proc)
        # Written at the main window's close, with the line end a save adds.
        wait_until(lambda: xsession.read_tail_file(app, 1) == b"kept\r\n",
                   timeout=self.step(), message="the tail files are written")
        holds_for(lambda: proc.poll() is None, 1.0, message="the help window keeps it running")
        self.click(helpw, HELP_CLOSE)
        self.assertEqual(self.x.wait_exit(proc, timeout=self.step()), 0)
