#!/usr/bin/env python3
"""End-to-end fault tests of the Linux program; the cases are in fault_cases.py, shared
with Wine. Linux alone adds the end of the X server while the tray menu is open.

    linux_fault_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options; TAIL_TEST_SEED repeats
the random presses and kill moments. The save loop is save_loop, built under
<build>/app-probes (--save-loop, or TAIL_SAVE_LOOP).
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_cases  # noqa: E402
import paste_cases  # noqa: E402
import programs  # noqa: E402
import xsession  # noqa: E402

PROGRAM = programs.LinuxProgram(os.environ.get("TAIL_APP_DIR"), os.environ.get("TAIL_TARGET"))
SAVE_LOOP = os.environ.get("TAIL_SAVE_LOOP")


class LinuxFaultTestCase(paste_cases.PasteTestCase):
    program = PROGRAM


class HeldClipboardTest(fault_cases.HeldClipboardCases, LinuxFaultTestCase):
    pass


class OddDataFileTest(fault_cases.OddDataFileCases, LinuxFaultTestCase):
    pass


class RandomPressTest(fault_cases.RandomPressCases, LinuxFaultTestCase):
    pass


class DiskFullTest(fault_cases.DiskFullCases, LinuxFaultTestCase):
    pass


class KilledWhileSavingTest(fault_cases.KilledWhileSavingCases, LinuxFaultTestCase):
    def setUp(self):
        if not SAVE_LOOP or not os.path.exists(SAVE_LOOP):
            self.skipTest(f"save_loop is not built: {SAVE_LOOP!r} (see --save-loop)")

    def start_save_loop(self, app, first, last):
        return subprocess.Popen([SAVE_LOOP, app, str(first), str(last)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


class TrayMenuEndTest(fault_cases.TrayMenuEndCases, LinuxFaultTestCase):
    def session_ends(self):
        # Each case ends its own X server: a fresh session for each.
        def session():
            return xsession.XSession(name="tray-menu-end", trayer=True)

        return [("the X server goes away", session, lambda x, proc: x.kill_display()),
                ("SIGTERM", session, self.program.end_session)]


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--save-loop")
    args, rest = parser.parse_known_args()
    SAVE_LOOP = args.save_loop or SAVE_LOOP
    sys.argv = [sys.argv[0]] + rest
    programs.main(PROGRAM)
