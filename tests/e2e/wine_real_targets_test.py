#!/usr/bin/env python3
"""End-to-end tests of the Windows program under Wine pasting into Wine's Notepad, a
program with a menu bar: F10 puts it in menu mode unless the program takes the key.

    wine_real_targets_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

The program and Notepad start once for the class.
"""

import program_test
import real_target_cases
import wine_session
from real_target_cases import TARGET_START_BOUND

PROGRAM = program_test.WINE


class NotepadTest(real_target_cases.EditorCases, real_target_cases.RealTargetTestCase):
    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        x = cls.x
        # UTF-8 with a byte-order mark: Notepad keeps the encoding a file has, and in
        # GBK it would ask before it dropped the emoji.
        cls.document = x.path("reply.txt")
        with open(cls.document, "wb") as f:
            f.write(b"\xef\xbb\xbf")
        editor = x.start_exe("notepad", [wine_session.windows_path(cls.document)], name="notepad")
        cls.addClassCleanup(x.stop, editor)
        cls.editor = x.wait_window(name="reply.txt - 记事本", timeout=TARGET_START_BOUND,
                                   proc=editor)

    def saved(self, text):
        return b"\xef\xbb\xbf" + text.encode("utf-8")  # the slot's CR LF kept


if __name__ == "__main__":
    program_test.main(PROGRAM)
