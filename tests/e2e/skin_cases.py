"""Skin cases shared by the Linux and the Windows program: the skin library in the data
folder colours the main window after the skin file, the labels the program colours
itself keep their colour, and a program without the library still starts and pastes.

Colours are read from screenshots of the session's screen (ImageMagick's `import`)."""

import os
import re

from app_defs import MAIN, SKIN_FILE, SLOT, data_file
from program_base import CHINESE
from waits import WaitTimeout, wait_until

# Bare client area: left of slot 2's label, between text box 1 and label 2 (twips).
BARE_SPOT = (100, 3600)
SHOW_BOUND = 10.0  # seconds for the window's first paint; bounds a failing wait only


def skin_colour(app, key="window.background"):
    """The colour the app's skin file gives `key`, as (r, g, b)."""
    with open(data_file(app, SKIN_FILE), encoding="utf-8-sig") as f:
        m = re.search(rf"^\s*{re.escape(key)}\s*=\s*#([0-9a-fA-F]{{6}})\s*$", f.read(), re.M)
    assert m, f"{key} is not in the default skin file"
    return tuple(int(m.group(1)[i:i + 2], 16) for i in (0, 2, 4))


def remove_library(app, name):
    os.remove(data_file(app, name))


class SkinCases:
    """Mixed into a program_test.ProgramTestCase of a desktop, which sets `library` (the file
    name)."""

    library = None

    def twips_to_screen(self, run, tx, ty):
        left, top, width, _ = self.x.geometry(run.main_window)
        scale = width / MAIN.client[0]
        return left + round(tx * scale), top + round(ty * scale)

    def bare_colour(self, run):
        return self.x.colours(*self.twips_to_screen(run, *BARE_SPOT))[0]

    def wait_bare_colour(self, run, wanted):
        try:
            return wait_until(lambda: self.bare_colour(run) == wanted, timeout=SHOW_BOUND,
                              message=f"the window's background is {wanted}")
        except WaitTimeout as e:
            raise AssertionError(f"{e}; it is {self.bare_colour(run)}\n"
                                 f"  screenshot: {self.x.screenshot()}") from None

    def test_the_default_skin_colours_the_window_and_labels_keep_their_red(self):
        run = self.launch(tails={1: CHINESE})
        self.x.activate(run.main_window)
        self.wait_bare_colour(run, skin_colour(run.app))
        self.x.screenshot(self.x.path("logs", "form1-skinned.png"))
        # Slot 1's label "①号小尾巴：F8", drawn in red by the program.
        left, top, width, height = MAIN.rect(SLOT[1].label)
        scale = self.x.geometry(run.main_window)[2] / MAIN.client[0]
        at = self.twips_to_screen(run, left, top)
        label = self.x.colours(*at, round(width * scale), round(height * scale))
        reds = [c for c in label if c[0] > 200 and c[1] < 80 and c[2] < 80]
        self.assertTrue(reds, f"no red text in label 1: {self.x.screenshot()}")
        self.assertIn(skin_colour(run.app), label, "the label stands on the skin's colour")

    def test_without_the_library_the_program_starts_and_pastes(self):
        run = self.launch(tails={1: CHINESE},
                          before_start=lambda app: remove_library(app, self.library))
        # The user is told, by a message the program does not wait for.
        self.program.answer_message_box(self.x, run.proc)
        self.x.activate(run.main_window)
        self.assertNotEqual(self.bare_colour(run), skin_colour(run.app))
        self.x.activate(run.target_window)
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])
