#!/usr/bin/env python3
"""End-to-end tests of the Linux program's tray, slot paste-in and second start, under
Xvfb + openbox with trayer as the notification area. The cases both programs share are
in tray_cases.py; those of the Linux desktop alone are here.

    linux_tray_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402
import tray_cases  # noqa: E402
from linux_paste_test import PROGRAM, LinuxPasteTestCase  # noqa: E402
from paste_cases import CHINESE, TICK, slot_text  # noqa: E402
from programs import MAIN_TITLE  # noqa: E402
from tray_cases import COMMAND3  # noqa: E402
from xsession import holds_for, wait_until  # noqa: E402


class TrayTest(tray_cases.TrayCases, LinuxPasteTestCase):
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
        icon = self.program.tray_icon(self.x, run.program)
        # The right button still acts on its release only.
        self.x.move_pointer(2, 2, window=icon)
        self.x.mouse_down(3)
        holds_for(lambda: not self.program.tray_menu(self.x, run.program), 2 * TICK,
                  message="no menu while the button is down")
        self.x.mouse_up(3)
        self.program.choose_menu_entry(self.x, run.program, tray_cases.F01)
        self.wait_shown(run)

    def test_a_copy_in_another_folder_runs_beside_the_first(self):
        run = self.launch(tails={1: "第一份"})
        other = self.program.prepare_app(self.x, tails={1: "第二份"})
        second = self.program.start(self.x, other)
        self.addCleanup(self.x.stop, second)
        self.program.wait_window(self.x, MAIN_TITLE, second)
        holds_for(lambda: second.poll() is None and run.program.poll() is None, 2 * TICK,
                  message="both copies run")


class NoTrayTest(LinuxPasteTestCase):
    """A desktop without a notification area: no trayer in the session."""

    def wm_state(self, wid):
        out = self.x.run(["xprop", "-id", str(wid), "WM_STATE"], check=False).stdout
        return "Iconic" if "Iconic" in out else "Normal" if "Normal" in out else None

    def test_minimised_without_a_tray_it_stays_on_the_taskbar_and_f8_pastes(self):
        run = self.launch(tails={1: CHINESE})
        self.x.activate(run.main_window)
        self.click_control(run, COMMAND3)
        wait_until(lambda: self.wm_state(run.main_window) == "Iconic",
                   timeout=self.program.step_bound, message="the window is minimised")
        # Not hidden: it stays iconic, where the taskbar can bring it back.
        holds_for(lambda: self.wm_state(run.main_window) == "Iconic", 2 * TICK,
                  message="still minimised, not withdrawn")
        self.x.activate(run.target_window)
        self.press("F8")
        self.assertEqual(self.wait_pastes(1)["pastes"], [slot_text(CHINESE)])
        self.x.activate(run.main_window)  # what a click on its taskbar entry does
        self.assertEqual(self.wm_state(run.main_window), "Normal")


if __name__ == "__main__":
    programs.main(PROGRAM)
