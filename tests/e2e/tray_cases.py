"""Cases of the tray, shared by the Linux and the Windows program, on each tray host
they run on: the session runs the host under openbox, and the program's icon is driven
there with the mouse through xdotool.

The hosts are a table of two rows, each a class below with the same few operations
(to_tray, icons, right_click, choose): XEMBED, trayer, where the program's icon is a
window of its own, and STATUS_NOTIFIER, xfce4-panel's status tray, which draws the
icon and its menu itself. TrayHostCases run on every host; TrayCases are them on
XEMBED, with the cases of an icon that hears the mouse itself.

TrayCases is mixed into a desktop's test module beside a program_test.ProgramTestCase
(linux_tray_test.TrayTest), or run on a program by run_e2e.py (wine: WineTrayTest);
linux_tray_test.StatusNotifierTrayTest runs TrayHostCases on STATUS_NOTIFIER (Wine has
no StatusNotifier items). The Program gives the few operations that differ between the
desktops (see program_base.Program: tray_icon, tray_menu, choose_menu_entry), and
ProgramTestCase the steps to the tray and back (to_tray, wait_shown).
"""

import app_defs
from app_defs import SLOT, TICK, TRAY_MENU
from program_base import CHINESE
from waits import holds_for, wait_until

# The tray menu's entries, by their place from the top.
F01, F02 = (app_defs.TRAY_MENU.index(name) for name in ("F01", "F02"))


class XEmbedHost:
    """trayer, an XEmbed notification area: the program's icon is a window docked in
    trayer's panel (under Wine one of Wine's), and the program hears its clicks."""

    session_options = {"trayer": True}

    def to_tray(self, case, run):
        """Sends the main window to the tray; returns the icon's window."""
        return case.to_tray(run)

    def icons(self, case, run):
        return case.icons(run)

    def right_click(self, case, icon):
        case.x.click_window(icon, button=3)

    def choose(self, case, run, index):
        """Clicks the entry `index` of the program's own tray menu."""
        case.program.choose_menu_entry(case.x, run.proc, index)


class StatusNotifierHost:
    """A StatusNotifier host, as KDE, Xfce, LXQt and GNOME with AppIndicator have:
    xfce4-panel's status tray on the session's own D-Bus bus. The host draws the icon
    and its menu itself and tells the program of a click only as an activation."""

    session_options = {"notifier": True}

    def to_tray(self, case, run):
        """Sends the main window to the tray; returns where the panel shows its icon."""
        x, program = case.x, case.program
        x.activate(run.main_window)
        case.click_control(run, "Command3")
        wait_until(lambda: not case.main_shown(run), timeout=program.step_bound,
                   message="the main window leaves the screen")
        wait_until(lambda: len(x.notifier_items()) == 1, timeout=program.step_bound,
                   message="one item registers with the host")
        return wait_until(x.panel_icons, timeout=program.step_bound,
                          message="the panel shows the icon")

    def icons(self, case, run):
        return case.x.notifier_items()

    def click(self, case, box, button=1):
        left, top, width, height = box
        case.x.click(left + width // 2, top + height // 2, button=button)

    def right_click(self, case, box):
        self.click(case, box, button=3)

    def choose(self, case, run, index):
        """Clicks the entry `index` of the menu the host pops up (a window of a helper
        process of the panel's)."""
        menu = wait_until(case.x.popup_menu, timeout=case.program.step_bound,
                          message="the host's menu opens")
        _, _, width, height = case.x.geometry(menu)
        case.x.click(width // 2, height * (2 * index + 1) // (2 * len(TRAY_MENU)), window=menu)


XEMBED, STATUS_NOTIFIER = XEmbedHost(), StatusNotifierHost()


class TrayHostCases:
    """The tray's cases on any host: a test class sets `host` and its session_options."""

    host = None  # XEMBED or STATUS_NOTIFIER

    def test_paste_in_then_background_then_f8_pastes_that_text(self):
        run = self.launch(tails={1: "旧的尾巴"})
        text = "剪贴板上的新尾巴 from the clipboard"
        self.x.clipboard_write(text)
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].paste)
        self.host.to_tray(self, run)
        self.assertEqual(len(self.host.icons(self, run)), 1)
        self.x.activate(run.target_window)
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], [text])

    def test_right_button_then_open_restores_and_removes_the_icon(self):
        run = self.launch()
        icon = self.host.to_tray(self, run)
        self.host.right_click(self, icon)
        self.host.choose(self, run, F01)
        self.wait_shown(run)
        wait_until(lambda: not self.host.icons(self, run), timeout=self.program.step_bound,
                   message="the icon is removed")

    def test_exit_from_the_menu_keeps_the_edit(self):
        run = self.launch(tails={1: "旧的尾巴"})
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].text)
        self.x.key("ctrl+a")
        self.x.type_text("kept at the exit")
        icon = self.host.to_tray(self, run)
        self.host.right_click(self, icon)
        self.host.choose(self, run, F02)
        self.assertEqual(self.x.wait_exit(run.proc, timeout=self.program.step_bound), 0,
                         self.x.log(run.proc))
        self.assertEqual(app_defs.read_tail_file(run.app, 1), b"kept at the exit\r\n")
        wait_until(lambda: not self.host.icons(self, run), timeout=self.program.step_bound,
                   message="the icon is removed")

    def test_a_second_start_brings_the_first_forward_and_f8_pastes_once(self):
        run = self.launch(tails={1: CHINESE})
        self.host.to_tray(self, run)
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


class TrayCases(TrayHostCases):
    """The host cases on trayer, and those of an icon that hears the mouse itself."""

    host = XEMBED
    session_options = XEMBED.session_options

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
