#!/usr/bin/env python3
"""End-to-end tests of the Linux program's one running copy per data folder, under
Xvfb + openbox with trayer: a second start in each state of the running copy, and a
start that names the data folder another way. The cases are in single_copy_cases.py,
shared with Windows.

    linux_single_copy_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402
import single_copy_cases  # noqa: E402
from linux_paste_test import PROGRAM, LinuxPasteTestCase  # noqa: E402


class SingleCopyTest(single_copy_cases.SingleCopyCases, LinuxPasteTestCase):
    pass


if __name__ == "__main__":
    programs.main(PROGRAM)
