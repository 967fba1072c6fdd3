"""What both downloads must do once unpacked, shared by the zip test under Wine and
the Debian package test: the program starts from the unpacked files, a text typed
into slot 1 is pasted by F8 into another window, and the close writes it to the
data folder the program uses.
"""

import os

from app_defs import MAIN_TITLE, SLOT, TAIL_FILES
from program_base import click_control
from waits import wait_until

TEXT = "pasted from the download"


class PackageCases:
    program = None  # a program_base.Program, set by the desktop's module

    @classmethod
    def setUpClass(cls):
        cls.x = cls.program.session(cls)

    def click(self, main, control):
        click_control(self.x, main, "Form1", control)

    def paste_and_close(self, proc, data_folder, record_folder):
        """The started program `proc` pastes slot 1 and saves it into `data_folder`."""
        self.addCleanup(self.x.stop, proc)
        main = self.program.wait_window(self.x, MAIN_TITLE, proc)
        self.x.activate(main)
        self.click(main, SLOT[1].text)
        self.x.key("ctrl+a")
        self.x.type_text(TEXT)

        target = self.program.start_target(self.x, record_folder)
        self.addCleanup(self.x.stop, target.proc)
        self.program.press(self.x, "F8")
        record = wait_until(lambda: (r := target.record()) and r["pastes"] and r,
                            timeout=self.program.step_bound, message="F8 pastes")
        self.assertEqual(record["pastes"], [self.program.shown(TEXT)])
        self.x.stop(target.proc)

        self.program.close_window(self.x, main)
        self.assertEqual(self.x.wait_exit(proc, timeout=self.program.step_bound), 0,
                         self.x.log(proc))
        with open(os.path.join(data_folder, TAIL_FILES[0]), "rb") as f:
            self.assertEqual(f.read(), TEXT.encode() + b"\r\n")
