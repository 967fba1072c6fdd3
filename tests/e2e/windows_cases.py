"""Cases of the splash, help and signature page windows, shared by the Linux and the
Windows program. WindowsCases holds the test bodies; a desktop's module mixes it into
a unittest.TestCase whose `program` is a linux_program.LinuxProgram or WineProgram and whose
`x` is that program's session. Which windows belong to the program is the Program's
to say (on Linux the signature page is a window of the helper xinglu-tail-web).

Sizes and places are in twips, as the windows' definitions give them, and checked in
pixels at the session's dots per inch (`dpi`, 96 unless a class says otherwise: 15
twips to the pixel).
"""

import os
import re
import subprocess

import app_defs
from app_defs import HELP_TITLE, MAIN_TITLE, PAGE_TITLE, SPLASH_TITLE, data_file, pixels
from page_server import PageServer
from program_base import click_control
from waits import holds_for, wait_until

# The help window's link "点击进入" (Label4) and the homepage's address (Label8) near its
# left end, where the caption "博客：" before it (Label7, to 1695 twips) lies under it:
# (control, twips from its left edge where the click falls).
FORUM_LINK = ("Label4", 1200)
HOMEPAGE_LINK_START = ("Label8", 180)
FORUM = "https://tieba.example.org/f?kw=test"
HOMEPAGE = "https://home.example.org/"
ASSETS = os.path.join(app_defs.SOURCE_ROOT, "src", "forms", "assets")
# Each window's pictures: the window's definition, the control, the picture's file, and
# a point near the bottom-right corner of what the window shows of the picture, in the
# picture's own pixels, where its colour is flat for a pixel or two around.
PICTURES = (
    # The splash cuts the picture at its client area's right edge.
    ("splash", "Form3", "Image1", "splash.jpg", (438, 294)),
    # The window cuts the banner at its client area's right edge; its control at 1335
    # twips (89 pixels of 90).
    ("main banner", "Form1", "Picture1", "banner.png", (470, 88)),
    # The frame's right edge, in the icon's blue.
    ("help icon", "Form2", "Image2", "about-icon.png", (87, 90)),
    # The shoulders, above the link label that lies over the picture's last rows (from
    # 1440 twips in the panel, its row 72).
    ("help portrait", "Form2", "Image1", "portrait.png", (55, 69)),
)
COLOUR_TOLERANCE = 40  # per channel: JPEG decoders and the scaling's filter differ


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
        with open(data_file(app, app_defs.OPTIONS_FILE), "ab") as f:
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
        self.click(main, "Form1", button)
        return self.program.wait_window(self.x, title, proc, timeout=timeout or self.step())

    def gone(self, title, proc):
        wait_until(lambda: not self.program.find_windows(self.x, title, proc),
                   timeout=self.step(), message=f"{title} closes")

    def click(self, wid, form, control, width=None):
        """Clicks a control of window `wid`, whose definition is `form` (see click_control)."""
        self.x.activate(wid)
        click_control(self.x, wid, form, control, width)

    def opened(self):
        try:
            with open(self.x.xdg_open_log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def assert_client(self, wid, form):
        """The client area of window `wid` is that of definition `form`, at the dpi."""
        _, _, width, height = self.x.geometry(wid)
        client = app_defs.FORMS[form].client
        self.assertEqual((width, height),
                         (pixels(client[0], self.dpi), pixels(client[1], self.dpi)))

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
        page = self.open_window(main, "Command2", PAGE_TITLE, proc,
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
        for what, form, control, file, point in PICTURES:
            if app_defs.FORMS[form].title == title:
                rect = app_defs.FORMS[form].rect(control)
                # The middle of the picture's pixel, on the screen at this dpi.
                at = tuple(pixels(rect[i], self.dpi) + int((point[i] + 0.5) * self.dpi / 96)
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
        helpw = self.open_window(main, "Command4", HELP_TITLE, proc)
        self.assert_pictures_shown(helpw, HELP_TITLE, self.step())


class WindowsCases(PictureCases):
    # --- the cases ---------------------------------------------------------------------

    def test_the_splash_shows_alone_then_hands_over_to_the_main_window(self):
        _, proc = self.start()
        splash = self.program.wait_window(self.x, SPLASH_TITLE, proc)
        self.assertFalse(self.program.find_windows(self.x, MAIN_TITLE, proc),
                         "the main window waits for the splash")
        self.assert_client(splash, "Form3")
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
        helpw = self.open_window(main, "Command4", HELP_TITLE, proc)
        self.assert_client(helpw, "Form2")
        self.assert_centred(helpw)
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", self.xprop(helpw, "_NET_WM_STATE"))
        self.click(helpw, "Form2", *FORUM_LINK)
        wait_until(lambda: self.opened() == [FORUM], timeout=self.step(),
                   message="the forum opens")
        # Over the caption's end the link lies on top: the click is the link's.
        self.click(helpw, "Form2", *HOMEPAGE_LINK_START)
        wait_until(lambda: self.opened() == [FORUM, HOMEPAGE], timeout=self.step(),
                   message="the homepage opens")
        self.click(helpw, "Form2", "Command1")
        self.gone(HELP_TITLE, proc)
        self.assertIsNone(proc.poll(), "the main window keeps the program running")

    def test_the_signature_page_shows_no_dialog_and_loads_once_per_opening(self):
        server = PageServer()
        self.addCleanup(server.close)
        proc, main, page = self.open_page(server)
        self.assert_client(page, "Form4")
        x, y, _, _ = self.x.geometry(page)
        self.assertEqual((x, y), tuple(pixels(v) for v in app_defs.PAGE.corner))
        self.assertEqual(server.pages(), [server.url[server.url.index("/sig"):]])
        self.assert_only(proc, [MAIN_TITLE, PAGE_TITLE], "no dialog window")
        # A second "签名大全" brings the open page forward without reloading it.
        self.x.activate(main)
        self.assertTrue(self.above(main, page))
        self.click(main, "Form1", "Command2")
        wait_until(lambda: self.above(page, main), timeout=self.step(),
                   message="the page comes forward")
        holds_for(lambda: len(server.pages()) == 1, 1.0, message="no reload")
        self.assertEqual(len(self.program.find_windows(self.x, PAGE_TITLE, proc)), 1)
        # The same page in the user's browser, for scripts the built-in one cannot run.
        before = len(self.opened())  # the session's other cases opened theirs
        self.click(page, "Form4", "Command2")
        wait_until(lambda: self.opened()[before:] == [server.url], timeout=self.step(),
                   message="the page's address reaches the user's browser")
        self.click(page, "Form4", "Command1")
        self.gone(PAGE_TITLE, proc)
        self.open_window(main, "Command2", PAGE_TITLE, proc, timeout=self.program.start_bound)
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
        helpw = self.open_window(main, "Command4", HELP_TITLE, proc)
        self.program.close_window(self.x, main)
        self.gone(MAIN_TITLE, proc)
        # Written at the main window's close, with the line end a save adds.
        wait_until(lambda: app_defs.read_tail_file(app, 1) == b"kept\r\n",
                   timeout=self.step(), message="the tail files are written")
        holds_for(lambda: proc.poll() is None, 1.0, message="the help window keeps it running")
        self.click(helpw, "Form2", "Command1")
        self.assertEqual(self.x.wait_exit(proc, timeout=self.step()), 0)
