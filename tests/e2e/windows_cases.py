"""Cases of the splash, help and signature page windows, shared by the Linux and the
Windows program. WindowsCases holds the test bodies; a desktop's module mixes it into
a unittest.TestCase whose `program` is a programs.LinuxProgram or WineProgram and whose
`x` is that program's session. Which windows belong to the program is the Program's
to say (on Linux the signature page is a window of the helper xinglu-tail-web).

Sizes and places are in twips, as the windows' definitions give them, and checked in
pixels at the session's dots per inch (`dpi`, 96 unless a class says otherwise: 15
twips to the pixel).
"""

import http.server
import os
import re
import subprocess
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
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "windows",
                      "assets")
# Each window's pictures: the window's title, the control's rectangle in its window's
# client area (twips; a panel's controls from the panel's corner), the picture's file,
# and a point near the bottom-right corner of what the window shows of the picture, in
# the picture's own pixels, where its colour is flat for a pixel or two around.
PICTURES = (
    # The splash cuts the picture at its client area's right edge (6680 twips).
    ("splash", SPLASH_TITLE, (0, 0, 6750, 4500), "splash.jpg", (438, 294)),
    # The window cuts the banner at 7170 twips; its control at 1335 (89 pixels of 90).
    ("main banner", MAIN_TITLE, (0, 0, 7575, 1335), "banner.png", (470, 88)),
    # Image2 in panel Picture1 at (240, 120): the frame's right edge, in the icon's blue.
    ("help icon", HELP_TITLE, (240 + 120, 120 + 360, 1650, 1650), "about-icon.png", (87, 90)),
    # Image1 in panel Picture2 at (240, 2880): the shoulders, above the link label that
    # lies over the picture's last rows (from 1440 twips, its row 72).
    ("help portrait", HELP_TITLE, (240 + 3360, 2880 + 360, 1050, 1125), "portrait.png",
     (55, 69)),
)
COLOUR_TOLERANCE = 40  # per channel: JPEG decoders and the scaling's filter differ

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


def px(twips, dpi=96):
    return round(twips * dpi / 1440)


def first_colour(txt):
    """The first pixel's (r, g, b) in ImageMagick's text format."""
    return tuple(int(v) for v in re.search(r"^0,0: \((\d+),(\d+),(\d+)", txt, re.M).groups())


def picture_colour(file, point):
    """The colour of one pixel of a picture file, as (r, g, b)."""
    return first_colour(subprocess.run(
        ["convert", os.path.join(ASSETS, file), "-crop", "1x1+%d+%d" % point, "-depth", "8",
         "txt:-"], capture_output=True, text=True, check=True).stdout)


class WindowsSteps:
    """What the cases do in the windows, as a user would."""

    dpi = 96  # the session's, as its class asks for it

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
        self.x.click(px(left + width / 2, self.dpi), px(top + height / 2, self.dpi), window=wid)

    def opened(self):
        try:
            with open(self.x.xdg_open_log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def assert_client(self, wid, client):
        _, _, width, height = self.x.geometry(wid)
        self.assertEqual((width, height), (px(client[0], self.dpi), px(client[1], self.dpi)))

    def assert_centred(self, wid):
        self.x.wait_centred(wid, timeout=self.step())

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

    def colour_at(self, wid, point):
        """The screen's colour at a point of window `wid`'s client area, as (r, g, b)."""
        left, top, _, _ = self.x.geometry(wid)
        return self.x.colours(left + point[0], top + point[1])[0]

    def assert_pictures_shown(self, wid, title, bound):
        """Waits until every picture of the window titled `title` shows its own colour at
        its point, scaled to the session's dpi from the control's corner."""
        wanted = []
        for what, window, rect, file, point in PICTURES:
            if window == title:
                # The middle of the picture's pixel, on the screen at this dpi.
                at = tuple(px(rect[i], self.dpi) + int((point[i] + 0.5) * self.dpi / 96)
                           for i in (0, 1))
                wanted.append((what, at, picture_colour(file, point)))
        seen = {}

        def shown():
            for what, at, colour in wanted:
                seen[what] = self.colour_at(wid, at)
                if max(abs(a - b) for a, b in zip(seen[what], colour)) > COLOUR_TOLERANCE:
                    return False
            return True

        try:
            wait_until(shown, timeout=bound, interval=0.1, message=f"{title}'s pictures shown")
        except AssertionError:
            self.fail(f"at {self.dpi} dpi: " + "; ".join(
                f"{what} at {at} is {seen.get(what)}, its picture's {colour}"
                for what, at, colour in wanted) + f" (screen: {self.x.screenshot()})")


class PictureCases(WindowsSteps):
    def test_each_picture_fills_its_frame(self):
        # Each at its size in twips, the dpi's share of its pixels: its bottom-right
        # corner is the picture's, whatever the dpi, not a band of the panel below.
        _, proc = self.start()
        # The splash shows for 3 s: its check is bound by that.
        splash = self.program.wait_window(self.x, SPLASH_TITLE, proc)
        self.assert_pictures_shown(splash, SPLASH_TITLE, 2.5)
        main = self.program.wait_window(self.x, MAIN_TITLE, proc)
        self.assert_pictures_shown(main, MAIN_TITLE, self.step())
        helpw = self.open_window(main, COMMAND4, HELP_TITLE, proc)
        self.assert_pictures_shown(helpw, HELP_TITLE, self.step())


class WindowsCases(PictureCases):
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
