#!/usr/bin/env python3
"""End-to-end tests of the Windows program's one running copy per data folder under
Wine, with trayer: a second start in each state of the running copy, and a start
through a second drive letter. The cases are in single_copy_cases.py, shared with Linux.

    wine_single_copy_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options.
"""

import program_test
import single_copy_cases


class WineSingleCopyTest(single_copy_cases.SingleCopyCases, program_test.WineTestCase):
    pass


if __name__ == "__main__":
    program_test.main(program_test.WINE)
