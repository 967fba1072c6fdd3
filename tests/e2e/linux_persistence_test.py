#!/usr/bin/env python3
"""End-to-end tests of the Linux program's tail files and options file: what is edited
survives a restart, a first start without a data folder creates it at the close, a
read-only tail file is named in one message while the rest is saved, and an unreadable
tail file stops the start. The cases are in persistence_cases.py, shared with Wine.

    linux_persistence_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import os
import unittest

import persistence_cases
import program_test
import waits
from app_defs import APP_TITLE, DATA_FOLDER, SLOT, TAIL_FILES, data_file, read, tail_file_bytes

PROGRAM = program_test.LINUX


class PersistenceTest(persistence_cases.PersistenceCases, unittest.TestCase):
    program = PROGRAM

    # X programs may put a NUL on the clipboard; a Windows edit box could never hold one.
    def test_a_pasted_nul_is_dropped_and_the_next_start_works(self):
        app = self.program.prepare_app(self.x, tails={1: "旧的尾巴"})
        program, main = self.start_shown(app)
        self.x.clipboard_write("粘贴\0的尾巴 pasted")
        self.x.activate(main)
        self.click(main, SLOT[1].text)
        self.x.key("ctrl+a", "ctrl+v")
        self.close(main)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))
        self.assertEqual(read(data_file(app, TAIL_FILES[0])),
                         tail_file_bytes("粘贴的尾巴 pasted"))

        # The saved file loads: the window opens and F8 pastes the text without the NUL.
        program, main = self.start_shown(app)
        target = self.program.start_target(self.x, app)
        self.addCleanup(self.x.stop, target.proc)
        self.program.press(self.x, "F8")
        r = waits.wait_until(lambda: (r := target.record()) and r["pastes"] and r,
                               timeout=self.program.step_bound, message="F8 pastes")
        self.assertEqual(r["pastes"], ["粘贴的尾巴 pasted"])
        self.x.stop(target.proc)
        self.close(main)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))

    def test_a_program_folder_named_in_gbk_keeps_its_data_inside(self):
        # Unpacked from an archive made on Chinese Windows, the folder's name is GBK
        # bytes, not UTF-8: the program must still find its own folder.
        app = self.program.prepare_app(self.x, tails={1: "旧的尾巴"})
        gbk = os.path.join(os.fsencode(self.x.tmp), APP_TITLE.encode("gbk"))
        with self.assertRaises(UnicodeDecodeError):
            os.path.basename(gbk).decode("utf-8")
        os.rename(app, gbk)
        app = os.fsdecode(gbk)
        root_had_data = os.path.exists("/" + DATA_FOLDER)
        program, main = self.start_shown(app)
        self.x.activate(main)
        self.click(main, SLOT[1].text)
        self.x.key("ctrl+a")
        self.x.type_text("kept beside the program")
        self.close(main)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))
        self.assertEqual(read(data_file(app, TAIL_FILES[0])),
                         b"kept beside the program\r\n")
        if not root_had_data:
            self.assertFalse(os.path.exists("/" + DATA_FOLDER), "nothing written at the root")


if __name__ == "__main__":
    program_test.main(PROGRAM)
