#!/usr/bin/env python3
"""End-to-end tests of the Linux program's one running copy per data folder, under
Xvfb + openbox with trayer: a second start in each state of the running copy, and a
start that names the data folder another way (the cases in single_copy_cases.py,
shared with Windows); and a second start after a cleaner emptied the runtime folder,
or with another runtime folder or none.

    linux_single_copy_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import os
import shutil

import program_test
import single_copy_cases
from program_base import CHINESE


class SingleCopyTest(single_copy_cases.SingleCopyCases, program_test.LinuxTestCase):

    def test_a_second_start_finds_the_first_whatever_its_runtime_folder(self):
        """The claim is the user's and the data folder's: the XDG rules let a cleaner
        remove runtime files, and `su`, `sudo -u` or `ssh -X` give a start another
        runtime folder or none."""
        x = self.x
        runtime = x.env["XDG_RUNTIME_DIR"]
        other = x.path("other-runtime")
        os.makedirs(other, mode=0o700)

        def empty_the_runtime_folder():
            for name in os.listdir(runtime):
                path = os.path.join(runtime, name)
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                else:
                    os.unlink(path)

        cases = [
            ("the runtime files removed", empty_the_runtime_folder, {}),
            ("another runtime folder", None, {"XDG_RUNTIME_DIR": other}),
            ("no runtime folder", None, {"XDG_RUNTIME_DIR": ""}),
        ]
        run = self.launch(tails={1: CHINESE})
        for what, before, env in cases:
            with self.subTest(what):
                self.to_tray(run)
                if before:
                    before()
                self.gives_way(self.start_another(run.app, env=env))
                run.main_window = self.wait_shown(run)
        self.pastes_once(run)


if __name__ == "__main__":
    program_test.main(program_test.LINUX)
