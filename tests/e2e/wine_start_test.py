#!/usr/bin/env python3
"""End-to-end tests of the Windows program under Wine where it is run as people run it:
opened from inside the zip (a copy in the temporary folder), from a folder it cannot
write, a second start while the first does not answer, and the end of the session with
a file that cannot be saved.

    wine_start_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options.
"""

import os
import shutil
import stat
import subprocess

import program_test
from app_defs import (APP_TITLE, DATA_FOLDER, MAIN_TITLE, SPLASH_PIXELS, TAIL_FILES, TICK,
                      data_file)
from program_base import CHINESE
from waits import holds_for, wait_until

PROGRAM = program_test.WINE


class WineStartTest(program_test.WineTestCase):

    def start(self, app, **options):
        proc = self.program.start(self.x, app, **options)
        self.addCleanup(self.x.stop, proc)
        return proc

    def message_boxes(self):
        """The program's message boxes on the screen: windows titled APP_TITLE but for the
        splash. Wine's windows are told apart by title only, not by process."""
        boxes = []
        for wid in self.x.find_windows(name=APP_TITLE):
            try:
                if tuple(self.x.geometry(wid)[2:]) != SPLASH_PIXELS:
                    boxes.append(wid)
            except RuntimeError:
                pass  # gone since it was found
        return boxes

    def wait_boxes(self, count, timeout=None):
        return wait_until(lambda: len(b := self.message_boxes()) >= count and b,
                          timeout=timeout or self.program.step_bound,
                          message=f"{count} message box(es) of the program")

    def answer(self, box):
        self.x.activate(box)
        self.x.key("Return")

    def wine_temporary_folder(self):
        """The Unix path of the folder Windows programs under this session take for the
        temporary one (%TEMP%)."""
        out = self.x.run(["wine", "cmd", "/c", "echo %TEMP%"], timeout=60).stdout
        windows = out.strip().splitlines()[-1].strip()
        self.assertRegex(windows, r"^[A-Za-z]:\\")
        drive = os.path.join(self.x.env["WINEPREFIX"], "dosdevices", windows[:2].lower())
        return os.path.join(os.path.realpath(drive), *windows[3:].split("\\"))

    def test_opened_inside_the_zip_it_says_to_unpack_first_and_does_not_start(self):
        app = self.program.prepare_app(self.x, tails={1: CHINESE})
        # Explorer's copy of the one file opened in the zip, in a folder of its own.
        copy = os.path.join(self.wine_temporary_folder(), "Temp1_xinglu-tail-win64.zip")
        os.makedirs(copy, exist_ok=True)
        self.addCleanup(shutil.rmtree, copy, True)
        shutil.copy(os.path.join(app, self.program.executable), copy)
        proc = self.start(app, exe=os.path.join(copy, self.program.executable), cwd=copy)
        box = self.wait_boxes(1, timeout=self.program.start_bound)[0]
        holds_for(lambda: not self.program.find_windows(self.x, MAIN_TITLE, proc), 2 * TICK,
                  message="no main window behind the message")
        self.answer(box)
        self.assertEqual(self.x.wait_exit(proc, timeout=self.program.step_bound), 1,
                         self.x.log(proc))
        self.assertEqual(os.listdir(copy), [self.program.executable], "nothing written there")

    def test_a_data_folder_that_cannot_be_written_is_told_at_the_start(self):
        app = self.program.prepare_app(self.x, tails={1: CHINESE})
        folder = os.path.join(app, DATA_FOLDER)
        # Root writes through permissions: the immutable flag stops it as a folder that
        # Controlled Folder Access guards, or one under Program Files, stops a user.
        if subprocess.run(["chattr", "+i", folder], capture_output=True).returncode != 0:
            self.skipTest("chattr +i is not possible here")
        self.addCleanup(subprocess.run, ["chattr", "-i", folder], check=False)
        proc = self.start(app)
        box = self.wait_boxes(1, timeout=self.program.start_bound)[0]
        self.answer(box)
        main = self.program.wait_window(self.x, MAIN_TITLE, proc)
        self.assertTrue(main, "the program goes on")

    def test_a_second_start_says_when_the_running_copy_does_not_answer(self):
        run = self.launch(tails={1: CHINESE, 2: "二"})
        locked = data_file(run.app, TAIL_FILES[1])
        os.chmod(locked, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.addCleanup(os.chmod, locked, stat.S_IRUSR | stat.S_IWUSR)
        # The first copy closing, held there by its message that slot 2 was not saved.
        self.program.close_window(self.x, run.main_window)
        first_box = self.wait_boxes(1)[0]
        second = self.start(run.app)
        boxes = self.wait_boxes(2, timeout=self.program.step_bound + 5)
        self.assertIsNone(second.poll(), "the second start still waits")
        second_box = next(b for b in boxes if b != first_box)
        # The first copy ends: the second's message goes by itself and it starts.
        self.answer(first_box)
        self.assertEqual(self.x.wait_exit(run.proc, timeout=self.program.step_bound), 0,
                         self.x.log(run.proc))
        self.program.wait_window(self.x, MAIN_TITLE, second)
        wait_until(lambda: not self.x.window_exists(second_box), timeout=self.program.step_bound,
                   message="the second start's message goes by itself")

    def test_the_session_end_is_held_while_a_file_cannot_be_saved(self):
        run = self.launch(tails={1: CHINESE, 2: "二"})
        locked = data_file(run.app, TAIL_FILES[1])
        os.chmod(locked, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.addCleanup(os.chmod, locked, stat.S_IRUSR | stat.S_IWUSR)
        # Wine's log-off, as wine_program.WineProgram.end_session, refused here.
        held = self.x.run(["wine", "wineboot", "--end-session"], check=False,
                          timeout=self.program.step_bound)
        self.assertNotEqual(held.returncode, 0, "the program holds the session's end")
        box = self.wait_boxes(1)[0]
        self.answer(box)
        holds_for(lambda: run.proc.poll() is None and self.main_shown(run), 2 * TICK,
                  message="the program goes on after saying which file was not saved")
        # Once the file can be written the session ends without a word.
        os.chmod(locked, stat.S_IRUSR | stat.S_IWUSR)
        self.program.end_session(self.x, run.proc)
        self.assertEqual(self.x.wait_exit(run.proc, timeout=self.program.step_bound), 0,
                         self.x.log(run.proc))
        self.assertEqual(self.message_boxes(), [])


if __name__ == "__main__":
    program_test.main(PROGRAM)
