"""The base of every end-to-end test of the program.

ProgramTestCase starts one session per class on its `program` (LINUX or WINE) and, with
`launch`, one program and a target window beside it per test: a RunningProgram, which
the test body holds and asks for what the target received. A case class (*_cases.py,
or a desktop's own test module) mixed in beside it holds the test bodies. run_e2e.py
binds a cases module to a program and runs a module, as ctest does; main() runs a
desktop's test module started by hand.
"""

import argparse
import contextlib
import json
import os
import subprocess
import sys
import unittest

from app_defs import MAIN_TITLE
from linux_program import LinuxProgram
from program_base import PASTE_BOUND, click_control
from waits import WaitTimeout, wait_until
from wine_program import WineProgram


class RunningProgram:
    """One started copy of the program with its own data folder, and the focused target
    window beside it: `proc` is the program's process, `program` the Program (desktop)
    it runs on, `target` the Target that records what the program pastes."""

    def __init__(self, x, program, app, proc, main_window, target):
        self.x = x
        self.program = program
        self.app = app
        self.proc = proc
        self.main_window = main_window
        self.target = target
        self.target_window = target.window

    def record(self):
        return self.target.record()

    def wait_record(self, predicate, what, timeout=PASTE_BOUND):
        """Polls the target's record until `predicate(record)` holds; returns the record."""
        try:
            return wait_until(
                lambda: (r := self.record()) is not None and predicate(r) and r,
                timeout=timeout,
                message=what,
            )
        except WaitTimeout as e:
            raise AssertionError(self.diagnose(str(e))) from None

    def wait_pastes(self, count, timeout=PASTE_BOUND):
        return self.wait_record(lambda r: len(r["pastes"]) >= count, f"{count} paste(s) arrive",
                                timeout)

    @contextlib.contextmanager
    def diagnosed(self):
        """Turns a wait that times out in the block into a failure that says what the
        target recorded (see diagnose)."""
        try:
            yield
        except WaitTimeout as e:
            raise AssertionError(self.diagnose(str(e))) from None

    def diagnose(self, message):
        """A failure message with what the target recorded, a screenshot and the logs."""
        x = self.x
        shot = x.screenshot()
        folder = x.preserve()
        code = self.proc.poll()
        state = "still runs" if code is None else f"ended with code {code}"
        try:
            clipboard = x.clipboard_read()
        except subprocess.TimeoutExpired:
            clipboard = "(its owner does not answer)"
        if clipboard and len(clipboard) > 300:  # a huge text: its start is enough
            clipboard = f"{clipboard[:300]}... ({len(clipboard)} characters)"
        focus = (f"active window {x.active_window()}, X input focus "
                 f"{x.xdotool('getwindowfocus', '-f', check=False).strip() or '?'}, "
                 f"target window {self.target_window}")
        return (
            f"{message}\n  program {state}\n  {focus}\n"
            f"  target record: {json.dumps(self.record(), ensure_ascii=False)}\n"
            f"  clipboard: {clipboard!r}\n  screenshot: {shot}\n"
            f"  session folder kept: {folder}\n  program output:\n{x.log(self.proc)}"
        )


class ProgramTestCase(unittest.TestCase):
    """The base of every test of the program: one session per class (the Program's
    session: an X session, under Wine for the Windows program), and `launch`, which
    starts one program and one target per test and returns their RunningProgram. A case
    class mixed in beside it holds the test bodies."""

    program = None  # a Program: LINUX or WINE
    session_options = {}

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls, **cls.session_options)

    def launch(self, tails=None, options=None, raw_tails=None, target_args=(), before_start=None,
               app=None, main_bound=None, **start_options):
        """Starts the program and a target window beside it; returns the RunningProgram.
        before_start(app) may change the program's folder before the start; `app`, a
        folder prepare_app made, is started instead of a new one; main_bound: seconds for
        the main window to show (the program's start bound by default); start_options go
        to the program's start (cwd, env)."""
        x, program = self.x, self.program
        app = app or program.prepare_app(x, tails, options, raw_tails)
        if before_start:
            before_start(app)
        proc = program.start(x, app, **start_options)
        self.addCleanup(x.stop, proc)
        main = program.wait_window(x, MAIN_TITLE, proc, timeout=main_bound)
        return self.beside_a_target(app, proc, main, target_args)

    def beside_a_target(self, app, proc, main_window, target_args=()):
        """Starts a target window beside the started program `proc`; their RunningProgram."""
        target = self.program.start_target(self.x, app, target_args)
        self.addCleanup(self.x.stop, target.proc)
        return RunningProgram(self.x, self.program, app, proc, main_window, target)

    def press(self, *keys):
        self.program.press(self.x, *keys)

    @contextlib.contextmanager
    def own_run(self):
        """Ends this case's processes when the block ends, also when it fails, so that
        the next case of a table never shares the display with a leftover program."""
        try:
            yield
        finally:
            self.doCleanups()

    def click_control(self, run, control, width=None):
        """Clicks the middle of a control of the main window (see click_control)."""
        click_control(self.x, run.main_window, "Form1", control, width)

    # --- the main window in the tray ----------------------------------------------------

    def main_shown(self, run):
        """True while the main window is mapped (on the screen and the taskbar)."""
        return bool(self.program.find_windows(self.x, MAIN_TITLE, run.proc))

    def wait_in_tray(self, run):
        """Waits until the main window is hidden and its icon docked; returns the icon."""
        wait_until(lambda: not self.main_shown(run), timeout=self.program.step_bound,
                   message="the main window leaves the screen")
        return self.program.tray_icon(self.x, run.proc)

    def wait_shown(self, run):
        return wait_until(lambda: self.program.find_windows(self.x, MAIN_TITLE, run.proc),
                          timeout=self.program.step_bound, message="the main window comes back")[0]

    def icons(self, run):
        return self.program.tray_icons(self.x, run.proc)

    def to_tray(self, run):
        # Found again: a window back from the tray may be a new X window (Linux).
        run.main_window = self.wait_shown(run)
        self.x.activate(run.main_window)
        self.click_control(run, "Command3")
        return self.wait_in_tray(run)

    def close_main_window(self, run):
        """Closes the main window; returns the program's exit code."""
        self.program.close_window(self.x, run.main_window)
        return self.x.wait_exit(run.proc, timeout=self.program.step_bound)


# The programs the test modules run: main() sets their folders from the command line.
LINUX = LinuxProgram(os.environ.get("TAIL_APP_DIR"), os.environ.get("TAIL_TARGET"))
WINE = WineProgram(os.environ.get("TAIL_WIN_APP_DIR"), os.environ.get("TAIL_WIN_TARGET"))


class LinuxTestCase(ProgramTestCase):
    program = LINUX


class WineTestCase(ProgramTestCase):
    program = WINE


def main(program):
    """Runs the tests of the __main__ module on `program`, whose folders --app and
    --target may give; the other arguments go to unittest."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--app", help="the program's folder (<build>/app)")
    parser.add_argument("--target", help=program.target_name)
    args, rest = parser.parse_known_args()
    program.app_dir = args.app or program.app_dir
    program.target = args.target or program.target
    unittest.main(argv=[sys.argv[0]] + rest)
