#!/usr/bin/env python3
"""End-to-end tests of the Windows program's tray, slot paste-in and second start under
Wine: the cases are in tray_cases.py, shared with Linux. The session runs trayer, where
Wine docks the program's icon; the icon and its menu are driven with the mouse.

    wine_tray_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options.
"""

import program_test
import tray_cases


class WineTrayTest(tray_cases.TrayCases, program_test.WineTestCase):
    pass


if __name__ == "__main__":
    program_test.main(program_test.WINE)
