#!/usr/bin/env python3
"""End-to-end fault tests of the Windows program under Wine; the cases are in
fault_cases.py, shared with Linux.

    wine_fault_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe
                       [--save-loop <win-build>/app-probes/save_loop.exe] [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options; TAIL_TEST_SEED
repeats the random presses and kill moments.
"""

import argparse
import contextlib
import os
import subprocess
import sys

import fault_cases
import program_test
import wine_session
from app_defs import TAIL_FILE_LIMIT
from program_test import WineTestCase

PROGRAM = program_test.WINE
SAVE_LOOP = os.environ.get("TAIL_WIN_SAVE_LOOP")


class HeldClipboardTest(fault_cases.HeldClipboardCases, WineTestCase):
    pass


class OddDataFileTest(fault_cases.OddDataFileCases, WineTestCase):
    pass


class RandomPressTest(fault_cases.RandomPressCases, WineTestCase):
    pass


class DiskFullTest(fault_cases.DiskFullCases, WineTestCase):
    pass


class KilledWhileSavingTest(fault_cases.KilledWhileSavingCases, WineTestCase):
    KILLS = 40  # a Windows process's start under Wine takes a good part of a second

    def setUp(self):
        if not SAVE_LOOP or not os.path.exists(SAVE_LOOP):
            self.skipTest(f"save_loop.exe is not built: {SAVE_LOOP!r} (see --save-loop)")

    def start_save_loop(self, app, first, last):
        # `wine` execs the program: the process killed is the Windows program itself.
        return subprocess.Popen(["wine", SAVE_LOOP, wine_session.windows_path(app), str(first),
                                 str(last)], env=self.x.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)


class HugePasteInTest(fault_cases.HugePasteInCases, WineTestCase):
    LIMIT = TAIL_FILE_LIMIT
    # 2 bytes a character in GBK, as the file holds it, and in UTF-16 on the clipboard.
    CHINESE = fault_cases.repeated_lines("一行中文的小尾巴，星鹿仔贴吧\r\n", LIMIT + 1024 * 1024,
                                         "gbk")
    HUGE_OFFERS = [("Chinese over the limit in GBK", CHINESE, None)]

    def wait_taken(self, run, offer):
        pass  # Windows hands the text over at the click


class TrayMenuEndTest(fault_cases.TrayMenuEndCases, WineTestCase):
    def session_ends(self):
        # Wine's log-off; the X server going away is the Linux program's case alone.
        return [("the session ends", lambda: contextlib.nullcontext(self.x),
                 self.program.end_session)]


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--save-loop")
    args, rest = parser.parse_known_args()
    SAVE_LOOP = args.save_loop or SAVE_LOOP
    sys.argv = [sys.argv[0]] + rest
    program_test.main(PROGRAM)
