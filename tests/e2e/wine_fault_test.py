#!/usr/bin/env python3
"""End-to-end fault tests of the Windows program under Wine: a clipboard another program
keeps open, odd data files, and fifty keys pressed in random order. The cases are in
fault_cases.py, shared with Linux.

    wine_fault_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options; TAIL_TEST_SEED
repeats a run of random presses.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_cases  # noqa: E402
import paste_cases  # noqa: E402
import programs  # noqa: E402

PROGRAM = programs.WineProgram(os.environ.get("TAIL_WIN_APP_DIR"),
                               os.environ.get("TAIL_WIN_TARGET"))


class WineFaultTestCase(paste_cases.PasteTestCase):
    program = PROGRAM


class HeldClipboardTest(fault_cases.HeldClipboardCases, WineFaultTestCase):
    pass


class OddDataFileTest(fault_cases.OddDataFileCases, WineFaultTestCase):
    pass


class RandomPressTest(fault_cases.RandomPressCases, WineFaultTestCase):
    pass


if __name__ == "__main__":
    programs.main(PROGRAM)
