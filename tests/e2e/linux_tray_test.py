#!/usr/bin/env python3
"""End-to-end tests of the Linux program's tray, slot paste-in and second start, under
Xvfb + openbox with trayer as the notification area, and with a StatusNotifier host
(xfce4-panel) instead. The cases both programs share are in tray_cases.py; those of
the Linux desktop alone are here.

    linux_tray_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import program_test
import tray_cases
from app_defs import APP_TITLE, MAIN_TITLE, TICK
from program_base import CHINESE
from program_test import LinuxTestCase
from tray_cases import STATUS_NOTIFIER
from waits import holds_for, wait_until

PROGRAM = program_test.LINUX


class TrayTest(tray_cases.TrayCases, LinuxTestCase):
    def test_minimised_by_the_window_manager_it_goes_to_the_tray(self):
        run = self.launch()
        self.x.xdotool("windowminimize", str(run.main_window))
        self.wait_in_tray(run)
        self.assertEqual(len(self.icons(run)), 1)

    def test_a_restarted_tray_host_gets_the_icon_back(self):
        run = self.launch()
        self.to_tray(run)
        self.x.stop(self.x.trayer)
        self.x.start_trayer()
        icon = self.program.tray_icon(self.x, run.proc)
        # The right button still acts on its release only.
        self.x.move_pointer(2, 2, window=icon)
        self.x.mouse_down(3)
        holds_for(lambda: not self.program.tray_menu(self.x, run.proc), 2 * TICK,
                  message="no menu while the button is down")
        self.x.mouse_up(3)
        self.program.choose_menu_entry(self.x, run.proc, tray_cases.F01)
        self.wait_shown(run)

    def test_a_copy_in_another_folder_runs_beside_the_first(self):
        run = self.launch(tails={1: "第一份"})
        other = self.program.prepare_app(self.x, tails={1: "第二份"})
        second = self.program.start(self.x, other)
        self.addCleanup(self.x.stop, second)
        self.program.wait_window(self.x, MAIN_TITLE, second)
        holds_for(lambda: second.poll() is None and run.proc.poll() is None, 2 * TICK,
                  message="both copies run")


class StatusNotifierTrayTest(tray_cases.TrayHostCases, LinuxTestCase):
    """The host cases on a StatusNotifier host (tray_cases.StatusNotifierHost), and a
    click on its icon, which the host hands the program as an activation."""

    host = STATUS_NOTIFIER
    session_options = STATUS_NOTIFIER.session_options

    def test_a_click_on_the_icon_restores_the_window_and_its_menu_opens_it(self):
        run = self.launch(tails={1: CHINESE})
        # Where it stands once the window manager has framed it and it is centred.
        self.x.wait_centred(run.main_window, timeout=self.program.step_bound)
        before = self.x.geometry(run.main_window)[:2]
        icon = self.host.to_tray(self, run)
        item = self.x.notifier_items()[0]
        self.assertIn(APP_TITLE, self.x.notifier_item_property(item, "ToolTip"),
                      "the tooltip names the program")
        self.host.click(self, icon)
        main = self.wait_shown(run)
        self.assertEqual(self.x.geometry(main)[:2], before, "back where it stood")
        wait_until(lambda: self.x.active_window() == main, timeout=self.program.step_bound,
                   message="the restored window has the focus")
        self.assertEqual(len(self.x.notifier_items()), 1, "the icon stays, as after a double click")
        # Hidden again; the menu's 打开 brings it back and takes the icon away.
        run.main_window = main
        icon = self.host.to_tray(self, run)
        self.host.right_click(self, icon)
        self.host.choose(self, run, tray_cases.F01)
        self.wait_shown(run)
        wait_until(lambda: not self.x.notifier_items(), timeout=self.program.step_bound,
                   message="the icon is removed")
        # The keys paste throughout.
        self.x.activate(run.target_window)
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])


class NoTrayTest(LinuxTestCase):
    """A desktop without a notification area: no trayer in the session."""

    def wm_state(self, wid):
        out = self.x.run(["xprop", "-id", str(wid), "WM_STATE"], check=False).stdout
        return "Iconic" if "Iconic" in out else "Normal" if "Normal" in out else None

    def test_minimised_without_a_tray_it_stays_on_the_taskbar_and_f8_pastes(self):
        run = self.launch(tails={1: CHINESE})
        self.x.activate(run.main_window)
        self.click_control(run, "Command3")
        wait_until(lambda: self.wm_state(run.main_window) == "Iconic",
                   timeout=self.program.step_bound, message="the window is minimised")
        # Not hidden: it stays iconic, where the taskbar can bring it back.
        holds_for(lambda: self.wm_state(run.main_window) == "Iconic", 2 * TICK,
                  message="still minimised, not withdrawn")
        self.x.activate(run.target_window)
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])
        self.x.activate(run.main_window)  # what a click on its taskbar entry does
        self.assertEqual(self.wm_state(run.main_window), "Normal")


if __name__ == "__main__":
    program_test.main(PROGRAM)
