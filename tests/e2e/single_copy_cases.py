"""Cases of the one running copy per data folder, shared by the Linux and the Windows
program: a second start always ends with the main window shown and the keys live,
whatever the running copy is doing, and a start that names the data folder another way
finds that copy too.

SingleCopyCases is mixed into a desktop's test module beside a
program_test.ProgramTestCase (linux_single_copy_test), or run on a program by run_e2e.py
(wine: WineSingleCopyTest); the Program says how a data
folder can be named another way (program_base.Program.respelled_starts).
"""

import os
import stat

from app_defs import (APP_TITLE, HELP_TITLE, MAIN_TITLE, OPTIONS_FILE, PAGE_TITLE, SPLASH_PIXELS,
                      TAIL_FILES, TICK, data_file)
from page_server import PageServer
from program_base import CHINESE
from waits import holds_for, wait_until


class SingleCopyCases:
    session_options = {"trayer": True}

    # --- what the cases share ----------------------------------------------------------

    def start_another(self, app, **start):
        """A further start of the program in `app`; ended at the test's end if it runs."""
        proc = self.program.start(self.x, app, **start)
        self.addCleanup(self.x.stop, proc)
        return proc

    def gives_way(self, proc):
        self.assertEqual(self.x.wait_exit(proc, timeout=self.program.start_bound), 0,
                         self.x.log(proc))

    def pastes_once(self, run):
        """F8 in the target pastes slot 1's text once: one copy runs, its keys live.

        The target is clicked, as a user clicks into the box to reply in, once its focus
        has settled: Wine took the program's window just shown for the foreground now and
        then although the X focus was the target's (1 run in 3), and kept sending every
        key there until a click."""
        self.x.activate_and_settle(run.target_window)
        self.x.click_window(run.target_window)
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])
        holds_for(lambda: len(run.record()["pastes"]) == 1, 3 * TICK,
                  message="one copy pastes, once")

    def with_signature_page(self, app):
        """Points the signature page at a server of the test's own."""
        server = PageServer()
        self.addCleanup(server.close)
        with open(data_file(app, OPTIONS_FILE), "ab") as f:
            f.write(f"[web]\r\nsignature={server.url}\r\n".encode("gbk"))

    # --- the first copy in each state, and a second start there ------------------------

    def at_the_splash(self):
        x, program = self.x, self.program
        app = program.prepare_app(x, tails={1: CHINESE})
        first = self.start_another(app)

        def splash():
            for wid in program.find_windows(x, APP_TITLE, first):
                try:
                    if tuple(x.geometry(wid)[2:]) == SPLASH_PIXELS:
                        return wid
                except RuntimeError:
                    pass  # gone since it was found
            return None

        wait_until(splash, timeout=program.start_bound, message="the splash shows")
        self.gives_way(self.start_another(app))
        main = program.wait_window(x, MAIN_TITLE, first)
        return self.beside_a_target(app, first, main)

    def in_the_tray(self):
        run = self.launch(tails={1: CHINESE})
        self.to_tray(run)
        self.gives_way(self.start_another(run.app))
        run.main_window = self.wait_shown(run)
        return run

    def closed_beside(self, button, title):
        """The main window closed while the window its `button` opens stays open."""
        run = self.launch(tails={1: CHINESE}, before_start=self.with_signature_page)
        self.click_control(run, button)
        self.program.wait_window(self.x, title, run.proc, timeout=self.program.start_bound)
        self.program.close_window(self.x, run.main_window)
        wait_until(lambda: not self.main_shown(run), timeout=self.program.step_bound,
                   message="the main window closes")
        self.gives_way(self.start_another(run.app))
        run.main_window = self.wait_shown(run)
        return run

    def closing(self):
        """The first copy closing, held there by its message that slot 2's file could not
        be saved; the second start comes meanwhile, waits, and takes over once the first
        has ended."""
        x, program = self.x, self.program
        run = self.launch(tails={1: CHINESE, 2: "二"})
        locked = data_file(run.app, TAIL_FILES[1])
        os.chmod(locked, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        program.close_window(x, run.main_window)
        box = program.wait_message_box(x, run.proc, timeout=program.step_bound)
        second = self.start_another(run.app)
        holds_for(lambda: second.poll() is None, 4 * TICK,
                  message="the second start waits while the first is closing")
        os.chmod(locked, stat.S_IRUSR | stat.S_IWUSR)
        x.activate(box)
        x.key("Return")
        self.assertEqual(x.wait_exit(run.proc, timeout=program.step_bound), 0,
                         x.log(run.proc))
        run.proc = second
        run.main_window = program.wait_window(x, MAIN_TITLE, second)
        return run

    def message_that_a_tail_file_cannot_be_read(self):
        x, program = self.x, self.program
        app = program.prepare_app(x, tails={1: CHINESE}, raw_tails={2: b"not\x00text"})
        first = self.start_another(app)
        box = program.wait_message_box(x, first)
        self.gives_way(self.start_another(app))
        holds_for(lambda: first.poll() is None and x.window_exists(box)
                  and not program.find_windows(x, MAIN_TITLE, first), 4 * TICK,
                  message="only the message shows, nothing half-loaded behind it")
        x.activate(box)
        x.key("Return")
        self.assertEqual(x.wait_exit(first, timeout=program.step_bound), 1, x.log(first))
        return None

    # --- the cases ---------------------------------------------------------------------

    def test_a_second_start_always_ends_with_the_main_window_shown_and_the_keys_live(self):
        cases = [
            ("the splash", self.at_the_splash),
            ("in the tray", self.in_the_tray),
            ("main window closed, help open", lambda: self.closed_beside("Command4", HELP_TITLE)),
            ("main window closed, signature page open",
             lambda: self.closed_beside("Command2", PAGE_TITLE)),
            ("the message that a tail file cannot be read",
             self.message_that_a_tail_file_cannot_be_read),
            ("closing, with a message about a file not saved", self.closing),
        ]
        for what, second_start in cases:
            with self.subTest(what), self.own_run():
                run = second_start()
                if run is not None:
                    self.pastes_once(run)

    def test_a_start_naming_the_data_folder_another_way_brings_the_first_forward(self):
        x, program = self.x, self.program
        app = program.prepare_app(x, tails={1: CHINESE})
        first, later = program.respelled_starts(x, app, self.addCleanup)
        run = self.launch(app=app, **first)
        for what, start in later:
            with self.subTest(what):
                self.to_tray(run)
                self.gives_way(self.start_another(app, **start))
                run.main_window = self.wait_shown(run)
        self.pastes_once(run)

