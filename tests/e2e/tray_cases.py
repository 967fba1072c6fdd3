"""Cases of the slot editing commands, the tray and the one running copy, shared by the
Linux and the Windows program. The session has a tray host (trayer) under openbox; the
program's icon docks in it and is driven with the mouse through xdotool.

TrayCases is mixed into a desktop's test module beside a program_test.ProgramTestCase
(linux_tray_test.TrayTest), or run on a program by run_e2e.py (wine: WineTrayTest); its
Program gives the few operations that differ
between the desktops (see program_base.Program: tray_icon, tray_menu, choose_menu_entry),
and ProgramTestCase the steps to the tray and back (to_tray, wait_shown).
"""

import app_defs
from app_defs import SLOT, TICK
from program_base import CHINESE
from waits import holds_for, wait_until

# The tray menu's entries, by their place from the top.
F01, F02 = (app_defs.TRAY_MENU.index(name) for name in ("F01", "F02"))


class TrayCases:
    session_options = {"trayer": True}

    def test_paste_in_then_background_then_f8_pastes_that_text(self):
        run = self.launch(tails={1: "旧的尾巴"})
        text = "剪贴板上的新尾巴 from the clipboard"
        self.x.clipboard_write(text)
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].paste)
        self.to_tray(run)
        self.assertEqual(len(self.icons(run)), 1)
        self.x.activate(run.target_window)
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], [text])

    def test_double_click_restores_and_the_icon_stays(self):
        run = self.launch(tails={1: CHINESE})
        # Where it stands once the window manager has framed it and it is centred.
        self.x.wait_centred(run.main_window, timeout=self.program.step_bound)
        before = self.x.geometry(run.main_window)[:2]
        icon = self.to_tray(run)
        self.x.double_click(icon)
        main = self.wait_shown(run)
        self.assertEqual(self.x.geometry(main)[:2], before, "back where it stood")
        wait_until(lambda: self.x.active_window() == main, timeout=self.program.step_bound,
                   message="the restored window has the focus")
        self.assertEqual(len(self.icons(run)), 1, "the icon stays")
        # A second minimise: hidden again, still exactly one icon.
        self.to_tray(run)
        holds_for(lambda: len(self.icons(run)) == 1, 2 * TICK, message="one icon")

    def test_a_single_click_or_the_right_button_pressed_alone_does_nothing(self):
        run = self.launch()
        icon = self.to_tray(run)
        self.x.click_window(icon)
        self.x.mouse_down(3)
        holds_for(lambda: not self.main_shown(run) and not self.program.tray_menu(
            self.x, run.proc), 3 * TICK, message="nothing opens")
        self.x.mouse_up(3)
        self.assertTrue(self.program.tray_menu(self.x, run.proc, wait=True))

    def test_right_button_then_open_restores_and_removes_the_icon(self):
        run = self.launch()
        icon = self.to_tray(run)
        self.x.click_window(icon, button=3)
        self.program.choose_menu_entry(self.x, run.proc, F01)
        self.wait_shown(run)
        wait_until(lambda: not self.icons(run), timeout=self.program.step_bound,
                   message="the icon is removed")

    def test_exit_from_the_menu_keeps_the_edit(self):
        run = self.launch(tails={1: "旧的尾巴"})
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].text)
        self.x.key("ctrl+a")
        self.x.type_text("kept at the exit")
        icon = self.to_tray(run)
        self.x.click_window(icon, button=3)
        self.program.choose_menu_entry(self.x, run.proc, F02)
        self.assertEqual(self.x.wait_exit(run.proc, timeout=self.program.step_bound), 0,
                         self.x.log(run.proc))
        self.assertEqual(app_defs.read_tail_file(run.app, 1), b"kept at the exit\r\n")
        wait_until(lambda: not self.icons(run), timeout=self.program.step_bound,
                   message="the icon is removed")

    def test_a_second_start_brings_the_first_forward_and_f8_pastes_once(self):
        run = self.launch(tails={1: CHINESE})
        self.to_tray(run)
        second = self.program.start(self.x, run.app)
        self.addCleanup(self.x.stop, second)
        self.assertEqual(self.x.wait_exit(second, timeout=self.program.step_bound), 0,
                         self.x.log(second))
        self.wait_shown(run)
        self.x.activate(run.target_window)
        self.press("F8")
        run.wait_pastes(1)
        holds_for(lambda: len(run.record()["pastes"]) == 1, 3 * TICK,
                  message="one copy pastes, once")
