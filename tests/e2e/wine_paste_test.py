#!/usr/bin/env python3
"""End-to-end tests of the Windows program under Wine: F8, F9, F10 pressed in another
Wine window paste the slots' texts there.

Each test copies the program's folder with its tail files and options laid down, starts
xinglu-tail.exe under Wine, waits for its main window, starts win32_target.exe (an edit
box that records what it receives), gives the target the focus and presses keys with
xdotool. Wine only sees keys while one of its windows has the X focus, hence a Wine
target. Keys are pressed at least 0.6 s apart (Wine repeats a key held longer).
The cases both programs share are in paste_cases.py; those of Wine alone are here.

    wine_paste_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options. XSESSION_KEEP=1
keeps each session's folder (logs, screenshots); a failed wait keeps it anyway.
"""

import os

import paste_cases
import program_test
import wine_session
import x_session
from app_defs import APP_TITLE, MAIN, MAIN_TITLE, TICK, pixels
from paste_cases import MULTI_LINE
from program_base import CHINESE
from program_test import WineTestCase
from waits import holds_for, wait_until

PROGRAM = program_test.WINE


class SlotPasteTest(paste_cases.SlotPasteCases, WineTestCase):
    pass


class AutoReplyTest(paste_cases.AutoReplyCases, WineTestCase):
    pass


class EmptySlotTest(paste_cases.EmptySlotCases, WineTestCase):
    pass


class SameTickTest(paste_cases.SameTickCases, WineTestCase):
    pass


class WatchingTargetTest(paste_cases.WatchingTargetCases, WineTestCase):
    pass


class ModifierTest(paste_cases.ModifierCases, WineTestCase):
    pass


# No held-up cases under Wine: with the program stopped, Wine now and then holds up
# the target's keys too (one run in three here), and the foreground window the program
# reads as it goes on is still the one the key was pressed in, though the X focus has
# moved. The late rule is the portable poller's (unit tests on the fake); the press's
# age from its message's time was read under Wine as 1045 and 4022 ms for presses
# held up one and four seconds.


class TakenKeyTest(paste_cases.TakenKeyCases, WineTestCase):
    pass


class KeyPollingNeighbourTest(WineTestCase):
    def test_taps_are_seen_while_another_program_polls_the_keys(self):
        # The target asks GetAsyncKeyState every 10 ms and so takes the "pressed since"
        # bit of every tap first; the program still sees each tap.
        run = self.launch(tails={1: CHINESE, 3: MULTI_LINE}, target_args=["--poll-keys"])
        for presses, key in enumerate(["F8", "F10", "F8"], start=1):
            self.press(key)
            run.wait_pastes(presses)
        self.assertEqual(run.record()["pastes"],
                         [CHINESE, MULTI_LINE, CHINESE])


class BusyClipboardTest(WineTestCase):
    def test_a_clipboard_held_a_moment_is_waited_for_and_one_held_long_is_told(self):
        # Another program has the clipboard open when F8 goes down and lets it go a
        # while later, as clipboard history or a remote desktop's clipboard may.
        for held_ms, pasted in ((100, True), (300, True), (1500, False)):
            with self.subTest(held_ms=held_ms), self.own_run():
                run = self.launch(tails={1: CHINESE})
                holder = PROGRAM.hold_clipboard(self.x, run.app, release_after_f8_ms=held_ms)
                self.addCleanup(self.x.stop, holder.proc)
                self.x.activate(run.target_window)
                self.press("F8")
                wait_until(lambda: "F8 seen" in holder.record()["events"],
                           timeout=PROGRAM.step_bound, message="F8 goes down while it is held")
                if pasted:
                    self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])
                    continue
                PROGRAM.answer_message_box(self.x, run.proc)
                holds_for(lambda: run.record()["pastes"] == [], TICK,
                          message="a press given up is not pasted later")


class AdministratorWindowTest(WineTestCase):
    def test_keys_into_a_window_run_as_administrator_leave_the_text_on_the_clipboard(self):
        # Wine runs every program elevated: the target stands for an administrator's
        # program, and the program is started with the limited twin of that token, as a
        # user starts it beside one.
        x = self.x
        app = PROGRAM.prepare_app(x, tails={1: CHINESE}, options={1: 1})
        limited = os.path.join(os.path.dirname(PROGRAM.target), "run_limited.exe")
        proc = x.start_exe(limited, [wine_session.windows_path(os.path.join(app, PROGRAM.executable))],
                           name="xinglu-tail", cwd=app)
        self.addCleanup(x.stop, proc)
        main = PROGRAM.wait_window(x, MAIN_TITLE, proc)
        run = self.beside_a_target(app, proc, main)
        target = run.target
        x.activate(target.window)
        self.press("F8")
        PROGRAM.answer_message_box(x, proc)  # why nothing was pasted
        record = run.record()
        self.assertEqual(record["events"], ["F8"], "no Ctrl+V, no Ctrl+Return")
        # The text waits on the clipboard for the user's own Ctrl+V.
        x.activate(target.window)
        x.key("ctrl+v")
        self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])
        self.press("F8")
        holds_for(lambda: PROGRAM.find_windows(x, APP_TITLE, proc) == []
                  and run.record()["events"] == ["F8", "Ctrl+V", "paste", "F8"], 2 * TICK,
                  message="told once; still nothing sent")
        self.assertEqual(self.close_main_window(run), 0)


class CloseTest(WineTestCase):
    def test_closing_ends_the_program_and_leaves_the_text_on_the_clipboard(self):
        run = self.launch(tails={2: MULTI_LINE})
        self.press("F9")
        run.wait_pastes(1)
        self.assertEqual(self.close_main_window(run), 0, self.x.log(run.proc))
        # Rendered at the exit, the text outlives the program.
        self.assertEqual(self.x.clipboard_read(), PROGRAM.on_x_clipboard(MULTI_LINE))


class MainWindowTest(WineTestCase):
    HOMEPAGE = "https://brisvan.example.com/"

    def test_client_area_is_the_definition_at_96_dpi_and_centred(self):
        run = self.launch()
        x, y, width, height = self.x.geometry(run.main_window)
        # Its size in twips at 15 twips to the pixel.
        client = tuple(pixels(v) for v in MAIN.client)
        self.assertEqual((width, height), client)
        screen_w, screen_h = (int(v) for v in x_session.DEFAULT_SCREEN.split("x")[:2])
        # Centred on the work area; the frame openbox adds may shift it a little.
        self.assertLess(abs(x + width / 2 - screen_w / 2), 20)
        self.assertLess(abs(y + height / 2 - screen_h / 2), 40)
        hints = self.x.run(["xprop", "-id", str(run.main_window), "WM_NORMAL_HINTS"]).stdout
        self.assertIn("minimum size: %d by %d" % client, hints, "not resizable")
        self.assertIn("maximum size: %d by %d" % client, hints, "not resizable")

    def test_focus_starts_on_the_homepage_button_and_tab_follows_the_tab_order(self):
        run = self.launch()
        x = self.x
        x.activate(run.main_window)
        x.key("space")  # the focused button at first show: 作者主页

        def opened():
            try:
                with open(x.xdg_open_log) as f:
                    return f.read().split()
            except FileNotFoundError:
                return []

        wait_until(lambda: opened() == [self.HOMEPAGE], timeout=15,
                   message="the homepage address reaches xdg-open")
        # Command2, Command4, Command7, Command5, then Text1 (the banner takes no focus).
        x.key(*["Tab"] * 5)
        x.xdotool("type", "--delay", "20", "typed into Text1")
        # Back to Command1 and press it again: once the address arrives a second time,
        # the program has taken every typed key.
        x.key(*["shift+Tab"] * 5, "space")
        wait_until(lambda: opened() == [self.HOMEPAGE] * 2, timeout=15,
                   message="shift+Tab walks back to the homepage button")
        x.activate(run.target_window)
        self.press("F8")
        record = run.wait_pastes(1)
        self.assertEqual(record["pastes"], ["typed into Text1"])


class HighDpiTest(WineTestCase):
    session_options = {"dpi": 144}

    def test_twips_are_converted_at_the_screen_dpi(self):
        run = self.launch(tails={1: CHINESE})
        _, _, width, height = self.x.geometry(run.main_window)
        # Its size in twips at 10 twips to the pixel.
        self.assertEqual((width, height), tuple(pixels(v, 144) for v in MAIN.client))
        self.x.screenshot(self.x.path("logs", "form1-144dpi.png"))
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])

    def test_mouse_moves_over_the_window_never_act_for_the_tray(self):
        # At 10 twips to the pixel the client area reaches pixel columns 515 and 517,
        # the numbers of a double click and of a right button's release: the tray's
        # notices come by a message of their own, so moves there do nothing.
        run = self.launch()
        x = self.x
        x.activate(run.main_window)
        before = x.geometry(run.main_window)
        row = 139  # bare client area between the banner and slot 1's row
        for column in (514, 515, 516, 517, 518):
            x.move_pointer(column, row, window=run.main_window)
        holds_for(lambda: PROGRAM.tray_menu(x, run.proc) is None
                  and x.geometry(run.main_window) == before, 4 * TICK,
                  message="no menu opens and the window stays where it is")


if __name__ == "__main__":
    program_test.main(PROGRAM)
