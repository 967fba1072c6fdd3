#!/usr/bin/env python3
"""End-to-end tests of the Windows program's one running copy per data folder under
Wine, with trayer: a second start in each state of the running copy, and a start
through a second drive letter. The cases are in single_copy_cases.py, shared with Linux.

    wine_single_copy_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402
import single_copy_cases  # noqa: E402
from wine_paste_test import PROGRAM, WinePasteTestCase  # noqa: E402


class WineSingleCopyTest(single_copy_cases.SingleCopyCases, WinePasteTestCase):
    pass


if __name__ == "__main__":
    programs.main(PROGRAM)
