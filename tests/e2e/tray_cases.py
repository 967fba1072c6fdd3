"""Cases of the slot editing commands, the tray and the one running copy, shared by the
Linux and the Windows program. The session has a tray host (trayer) under openbox; the
program's icon docks in it and is driven with the mouse through xdotool.

TrayCases is mixed into a desktop's test module beside a paste_cases.PasteTestCase
subclass whose `program` is a programs.LinuxProgram or WineProgram; that Program gives
the few operations that differ between the desktops (see programs.Program: tray_icon,
tray_menu, choose_menu_entry).
"""

import xsession
from paste_cases import CHINESE, TICK
from programs import MAIN_TITLE
from xsession import holds_for, wait_until

# Controls of the main window, in twips (left, top, width, height).
COMMAND3 = (5760, 8160, 1215, 495)  # 后台运行
COMMAND8 = (3840, 1440, 855, 255)  # slot 1's 粘贴入内
TEXT1 = (240, 1800, 6735, 1695)

# The tray menu's entries, top to bottom.
F01, F02 = 0, 1


class TrayHelpers:
    """What the tray's cases share with other cases that send the window to the tray."""


    def main_shown(self, run):
        """True while the main window is mapped (on the screen and the taskbar)."""
        return bool(self.program.find_windows(self.x, MAIN_TITLE, run.program))

    def wait_in_tray(self, run):
        """Waits until the main window is hidden and its icon docked; returns the icon."""
        wait_until(lambda: not self.main_shown(run), timeout=self.program.step_bound,
                   message="the main window leaves the screen")
        return self.program.tray_icon(self.x, run.program)

    def wait_shown(self, run):
        return wait_until(lambda: self.program.find_windows(self.x, MAIN_TITLE, run.program),
                          timeout=self.program.step_bound, message="the main window comes back")[0]

    def icons(self, run):
        return self.program.tray_icons(self.x, run.program)

    def to_tray(self, run):
        # Found again: a window back from the tray may be a new X window (Linux).
        run.main_window = self.wait_shown(run)
        self.x.activate(run.main_window)
        self.click_control(run, COMMAND3)
        return self.wait_in_tray(run)


class TrayCases(TrayHelpers):
    session_options = {"trayer": True}

    def test_paste_in_then_background_then_f8_pastes_that_text(self):
        run = self.launch(tails={1: "旧的尾巴"})
        text = "剪贴板上的新尾巴 from the clipboard"
        self.x.clipboard_write(text)
        self.x.activate(run.main_window)
        self.click_control(run, COMMAND8)
        self.to_tray(run)
        self.assertEqual(len(self.icons(run)), 1)
        self.x.activate(run.target_window)
        self.press("F8")
        self.assertEqual(self.wait_pastes(1)["pastes"], [text])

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
            self.x, run.program), 3 * TICK, message="nothing opens")
        self.x.mouse_up(3)
        self.assertTrue(self.program.tray_menu(self.x, run.program, wait=True))

    def test_right_button_then_open_restores_and_removes_the_icon(self):
        run = self.launch()
        icon = self.to_tray(run)
        self.x.click_window(icon, button=3)
        self.program.choose_menu_entry(self.x, run.program, F01)
        self.wait_shown(run)
        wait_until(lambda: not self.icons(run), timeout=self.program.step_bound,
                   message="the icon is removed")

    def test_exit_from_the_menu_keeps_the_edit(self):
        run = self.launch(tails={1: "旧的尾巴"})
        self.x.activate(run.main_window)
        self.click_control(run, TEXT1)
        self.x.key("ctrl+a")
        self.x.type_text("kept at the exit")
        icon = self.to_tray(run)
        self.x.click_window(icon, button=3)
        self.program.choose_menu_entry(self.x, run.program, F02)
        self.assertEqual(self.x.wait_exit(run.program, timeout=self.program.step_bound), 0,
                         self.x.log(run.program))
        self.assertEqual(xsession.read_tail_file(run.app, 1), b"kept at the exit\r\n")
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
        self.wait_pastes(1)
        holds_for(lambda: len(self.run_.record()["pastes"]) == 1, 3 * TICK,
                  message="one copy pastes, once")
