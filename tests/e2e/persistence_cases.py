"""Cases of the tail files and the options file shared by the Linux and the Windows
program: what is edited survives a restart, a first start without a data folder creates
it at the close, the end of the session saves as a close does, a read-only tail file is named in one message while the rest is saved,
files kept elsewhere through symbolic links are saved there and stay links, and an
unreadable tail file stops the start.

PersistenceCases is mixed into a desktop's test module beside a unittest.TestCase whose
`program` is a Program (linux_persistence_test), or run on a program by run_e2e.py
(wine: WinePersistenceTest).
"""

import os
import shutil
import stat
import tempfile

from app_defs import (DATA_FOLDER, MAIN_TITLE, OPTIONS_FILE, SLOT, TAIL_FILES, TICK, data_file,
                      read, snapshot, tail_file_bytes)
from program_base import click_control
from waits import holds_for, wait_until


class PersistenceCases:
    program = None  # a program_base.Program, set by the desktop's module

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls)

    def start(self, app):
        proc = self.program.start(self.x, app)
        self.addCleanup(self.x.stop, proc)
        return proc

    def start_shown(self, app):
        proc = self.start(app)
        return proc, self.program.wait_window(self.x, MAIN_TITLE, proc)

    def close(self, main):
        self.program.close_window(self.x, main)

    def wait_exit(self, proc):
        return self.x.wait_exit(proc, timeout=self.program.step_bound)

    def click(self, main, control):
        click_control(self.x, main, "Form1", control)

    def start_and_edit_slot1(self, text, arrange=None):
        """Starts the program on an old tail, replaces slot 1's text and ticks its option.
        `arrange(app)`, when given, changes the data folder before the start."""
        app = self.program.prepare_app(self.x, tails={1: "旧的尾巴"})
        if arrange:
            arrange(app)
        program, main = self.start_shown(app)
        self.x.activate(main)
        self.click(main, SLOT[1].text)
        self.x.key("ctrl+a")
        self.x.type_text(text)
        self.click(main, SLOT[1].check)
        return app, program, main

    def test_edits_survive_a_restart(self):
        app, program, main = self.start_and_edit_slot1("edited tail")
        self.close(main)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))
        self.assertEqual(read(data_file(app, TAIL_FILES[0])), b"edited tail\r\n")
        self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))
        saved = snapshot(app)

        # The next run has the edits: F8 pastes the edited text and, ticked, Ctrl+Enter.
        program, main = self.start_shown(app)
        target = self.program.start_target(self.x, app)
        self.addCleanup(self.x.stop, target.proc)
        self.program.press(self.x, "F8")

        def recorded():
            r = target.record()
            return r if r and "Ctrl+Return" in r["events"] else None

        r = wait_until(recorded, timeout=self.program.step_bound,
                       message="the paste and Ctrl+Enter arrive")
        self.assertEqual(r["pastes"], ["edited tail"])
        self.x.stop(target.proc)
        self.close(main)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))
        # Without edits a run leaves every file as it was: nothing grows.
        self.assertEqual(snapshot(app), saved)

    def test_end_of_session_saves_like_a_close(self):
        app, program, _ = self.start_and_edit_slot1("saved at log-out")
        self.program.end_session(self.x, program)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))
        self.assertEqual(read(data_file(app, TAIL_FILES[0])), b"saved at log-out\r\n")
        self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))

    def test_first_start_without_a_data_folder(self):
        app = self.program.prepare_app(self.x)
        shutil.rmtree(os.path.join(app, DATA_FOLDER))
        data = self.program.data_folder_without_one_beside(self.x, app)
        program, main = self.start_shown(app)
        # The skin went with the folder: the program says so, and goes on.
        self.program.answer_message_box(self.x, program)
        self.assertFalse(os.path.exists(data))
        self.close(main)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))
        for name in TAIL_FILES:
            self.assertEqual(read(os.path.join(data, name)), b"\r\n", name)
        self.assertEqual(read(os.path.join(data, OPTIONS_FILE)),
                         b"[peizhi]\r\nCheck1=0\r\nCheck2=0\r\nCheck3=0\r\n")

    def test_files_kept_elsewhere_through_links_are_saved_there(self):
        # The texts and options live in a synced folder; the data folder holds
        # relative links to them.
        synced = tempfile.mkdtemp(prefix="synced-", dir=self.x.tmp)
        names = (TAIL_FILES[0], OPTIONS_FILE)
        links = {}

        def link_to_synced(app):
            with open(data_file(app, OPTIONS_FILE), "wb") as f:
                f.write(b"[peizhi]\r\nCheck1=0\r\n")
            for name in names:
                os.replace(data_file(app, name), os.path.join(synced, name))
                links[name] = os.path.relpath(os.path.join(synced, name),
                                              os.path.join(app, DATA_FOLDER))
                os.symlink(links[name], data_file(app, name))

        app, program, main = self.start_and_edit_slot1("through the link", link_to_synced)
        self.close(main)
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))
        for name in names:
            path = data_file(app, name)
            self.assertEqual(os.readlink(path) if os.path.islink(path) else "a plain file",
                             links[name], name)
        self.assertEqual(read(os.path.join(synced, TAIL_FILES[0])), b"through the link\r\n")
        self.assertIn(b"Check1=1\r\n", read(os.path.join(synced, OPTIONS_FILE)))
        self.assertEqual(sorted(os.listdir(synced)), sorted(names), "no temporary file stays")

    def test_read_only_tail_file_at_the_close(self):
        app = self.program.prepare_app(self.x, tails={1: "一", 2: "二", 3: "三"})
        locked = data_file(app, TAIL_FILES[1])
        os.chmod(locked, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.addCleanup(os.chmod, locked, stat.S_IRUSR | stat.S_IWUSR)
        program, main = self.start_shown(app)
        self.x.activate(main)
        self.click(main, SLOT[1].check)
        self.close(main)

        # One message box (the unit tests check that it names the file and nothing
        # else; neither Qt's nor Wine's message box gives its text to an outside tool).
        # OK ends it.
        box = self.program.wait_message_box(self.x, program, timeout=self.program.step_bound)
        self.x.activate(box)
        self.x.key("Return")
        self.assertEqual(self.wait_exit(program), 0, self.x.log(program))

        self.assertEqual(read(locked), tail_file_bytes("二"))
        self.assertEqual(read(data_file(app, TAIL_FILES[0])), tail_file_bytes("一"))
        self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))
        self.assertFalse(os.path.exists(locked + ".tmp"))

    def test_unreadable_tail_file_stops_the_start(self):
        app = self.program.prepare_app(self.x, tails={1: "一"}, raw_tails={2: b"not\x00text"},
                                       options={1: 1})
        before = snapshot(app)
        self.x.clipboard_write("the user's own clipboard")
        program = self.start(app)
        box = self.program.wait_message_box(self.x, program)
        self.assertEqual(self.program.find_windows(self.x, MAIN_TITLE, program), [])
        # Behind the message no key is watched: F8 leaves the clipboard alone.
        self.x.activate(box)
        self.program.press(self.x, "F8")
        holds_for(lambda: self.x.clipboard_read() == "the user's own clipboard", 3 * TICK,
                  message="the clipboard keeps what the user put there")
        self.x.key("Return")
        self.assertEqual(self.wait_exit(program), 1, self.x.log(program))
        self.assertEqual(snapshot(app), before)
