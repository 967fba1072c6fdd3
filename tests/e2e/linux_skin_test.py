#!/usr/bin/env python3
"""End-to-end tests of the Linux program's skin library, brisvan/SkinH.so: the cases both
programs share are in skin_cases.py; those of the Linux desktop alone are here.

    linux_skin_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]
"""

import program_test
import skin_cases
from app_defs import SKIN_LIBRARY, data_file
from program_base import CHINESE

PROGRAM = program_test.LINUX


class LinuxSkinTest(skin_cases.SkinCases, program_test.LinuxTestCase):
    library = SKIN_LIBRARY + ".so"

    def test_without_the_library_the_reason_is_told_once(self):
        run = self.launch(tails={1: CHINESE},
                          before_start=lambda app: skin_cases.remove_library(app, self.library))
        # The session's log holds every run's output: this run's lines name its folder.
        library = data_file(run.app, self.library)
        notes = [line for line in self.x.log(run.proc).splitlines() if library in line]
        self.assertEqual(len(notes), 1, self.x.log(run.proc))
        self.assertIn("not skinned", notes[0])


if __name__ == "__main__":
    program_test.main(PROGRAM)
