#!/usr/bin/env python3
"""End-to-end tests of the Linux program's one running copy per data folder, under
Xvfb + openbox with trayer: a second start in each state of the running copy, and a
start that names the data folder another way. The cases are in single_copy_cases.py,
shared with Windows.

    linux_single_copy_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import programs
import single_copy_cases


class SingleCopyTest(single_copy_cases.SingleCopyCases, programs.LinuxTestCase):
    pass


if __name__ == "__main__":
    programs.main(programs.LINUX)
