#!/usr/bin/env python3
"""End-to-end tests of the Linux program at the end of an X session: the X server
going away while the program runs saves what the window holds; a session manager's
save request saves and the program keeps working, its die request saves and ends it;
the end of the session while the message that the program did not start is up ends it
at once.

Without a session manager the X server ending is the end of the session. Each case
that kills its Xvfb has a session of its own. The session manager is session-manager,
built beside tail-target.

    linux_session_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options.
"""

import os
import signal
import stat
import subprocess
import unittest

import program_test
import waits
import x_session
from app_defs import (DATA_FOLDER, MAIN_TITLE, OPTIONS_FILE, SLOT, TAIL_FILES, data_file, read,
                      tail_file_bytes)
from program_base import CHINESE, click_control

PROGRAM = program_test.LINUX


class SessionTestCase(unittest.TestCase):
    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()

    def click(self, x, main, control):
        click_control(x, main, "Form1", control)

    def edit_slot1(self, x, main, text, tick=True):
        """Replaces slot 1's text by typing and, with `tick`, clicks its option."""
        x.activate(main)
        self.click(x, main, SLOT[1].text)
        x.key("ctrl+a")
        x.type_text(text)
        if tick:
            self.click(x, main, SLOT[1].check)

    def paste_f8(self, x, target, count):
        """Presses F8 in the target and waits for its paste number `count`, with the
        Ctrl+Enter of the ticked option: the program has every edit made before."""
        x.activate(target.window)
        self.program.press(x, "F8")
        return waits.wait_until(
            lambda: (r := target.record()) and r["events"].count("Ctrl+Return") >= count and r,
            timeout=self.program.step_bound, message=f"F8 paste {count} arrives")


class XServerGoneTest(SessionTestCase):
    def test_the_x_server_going_away_saves_the_edits(self):
        # In the second case slot 2's file is read-only: the rest is saved, stderr names
        # the file and the exit code says so.
        cases = [
            ("all files written", False, 0),
            ("a read-only tail file", True, 1),
        ]
        for name, read_only, code in cases:
            with self.subTest(name), x_session.XSession(name="xserver-gone") as x:
                app = self.program.prepare_app(x, tails={1: "旧的尾巴", 2: "二"})
                # Missing files are created by the save, as at a close.
                os.remove(data_file(app, TAIL_FILES[2]))
                locked = data_file(app, TAIL_FILES[1])
                if read_only:
                    os.chmod(locked, stat.S_IRUSR)
                proc = self.program.start(x, app)
                try:
                    main = self.program.wait_window(x, MAIN_TITLE, proc)
                    self.edit_slot1(x, main, "typed before the end")
                    target = self.program.start_target(x, app)
                    record = self.paste_f8(x, target, 1)
                    self.assertEqual(record["pastes"], ["typed before the end"])
                    x.kill_display()
                    self.assertEqual(x.wait_exit(proc, timeout=self.program.step_bound), code,
                                     x.log(proc))
                finally:
                    x.stop(proc)
                    os.chmod(locked, stat.S_IRUSR | stat.S_IWUSR)
                self.assertEqual(read(data_file(app, TAIL_FILES[0])), b"typed before the end\r\n")
                self.assertEqual(read(data_file(app, TAIL_FILES[2])), b"\r\n")
                self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))
                self.assertEqual(read(locked), tail_file_bytes("二"))
                if read_only:
                    self.assertIn(TAIL_FILES[1], x.log(proc))


class SessionManager:
    """session-manager started in the session; its output goes to a file polled for lines."""

    def __init__(self, x, path):
        self.x = x
        self.proc = x.start([path], name="session-manager", stdin=subprocess.PIPE)
        line = waits.wait_until(lambda: self.lines() and self.lines()[0],
                                  message="the session manager listens")
        self.address = line.split("=", 1)[1]

    def lines(self):
        return self.x.log(self.proc).splitlines()

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()

    def wait_line(self, line, count=1):
        waits.wait_until(lambda: self.lines().count(line) >= count, timeout=10,
                           message=f"the session manager hears {line!r} ({count})")


class SessionManagerTest(SessionTestCase):
    def test_a_save_request_saves_and_keeps_running_and_die_ends(self):
        manager_path = os.path.join(os.path.dirname(self.program.target), "session-manager")
        if not os.path.exists(manager_path):
            self.skipTest("session-manager is not built: libsm-dev is missing "
                          "(scripts/install-deps.sh test installs it)")
        x = self.x = x_session.XSession.for_class(type(self))
        manager = SessionManager(x, manager_path)
        app = self.program.prepare_app(x, tails={1: "旧的尾巴"})
        os.remove(data_file(app, TAIL_FILES[2]))
        proc = x.start([os.path.join(app, self.program.executable)], name="xinglu-tail",
                       env={"SESSION_MANAGER": manager.address}, cwd=x.path("home"))
        self.addCleanup(x.stop, proc)
        main = self.program.wait_window(x, MAIN_TITLE, proc)
        manager.wait_line("registered")
        target = self.program.start_target(x, app)
        self.addCleanup(x.stop, target.proc)

        # A log-out asks to save: the files are written and the program stays.
        self.edit_slot1(x, main, "saved at the request")
        self.paste_f8(x, target, 1)
        manager.send("save")
        manager.wait_line("save-done 1")
        self.assertEqual(read(data_file(app, TAIL_FILES[0])), b"saved at the request\r\n")
        self.assertEqual(read(data_file(app, TAIL_FILES[2])), b"\r\n")
        self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))
        self.assertNotIn("interact-request", manager.lines(), "nothing to tell")

        # The log-out is cancelled: the window is still there and F8 still pastes.
        manager.send("cancel")
        self.assertIsNone(proc.poll(), x.log(proc))
        self.assertTrue(x.window_exists(main))
        self.edit_slot1(x, main, "edited after the cancel", tick=False)
        record = self.paste_f8(x, target, 2)
        self.assertEqual(record["pastes"][-1], "edited after the cancel")

        # The session ends: the window is unloaded and saved, and the program ends.
        manager.send("die")
        self.assertEqual(x.wait_exit(proc, timeout=self.program.step_bound), 0, x.log(proc))
        self.assertEqual(read(data_file(app, TAIL_FILES[0])), b"edited after the cancel\r\n")


class StartErrorTest(SessionTestCase):
    def test_the_sessions_end_ends_the_program_at_once_during_the_start_error(self):
        """While the message that a tail file cannot be read is up the program has
        nothing to save: a log-out or a script that stops it does not wait for a click."""
        x = self.x = x_session.XSession.for_class(type(self))
        manager_path = os.path.join(os.path.dirname(self.program.target), "session-manager")
        # The exit code of a stop says that the start failed; on the die request Qt
        # ends the loop itself, with its own code.
        cases = [
            ("SIGTERM", lambda proc, manager: proc.send_signal(signal.SIGTERM), 1),
            ("SIGHUP", lambda proc, manager: proc.send_signal(signal.SIGHUP), 1),
        ]
        if os.path.exists(manager_path):  # libsm-dev installed
            cases.append(("the session manager's die",
                          lambda proc, manager: manager.send("die"), None))
        for what, end, code in cases:
            with self.subTest(what):
                manager = SessionManager(x, manager_path) if what.startswith("the") else None
                if manager:
                    self.addCleanup(x.stop, manager.proc)
                app = self.program.prepare_app(x, tails={1: CHINESE},
                                               raw_tails={2: b"not\x00text"})
                before = files_in(os.path.join(app, DATA_FOLDER))
                env = {"SESSION_MANAGER": manager.address} if manager else None
                proc = x.start([os.path.join(app, self.program.executable)], name="xinglu-tail",
                               env=env, cwd=x.path("home"))
                self.addCleanup(x.stop, proc)
                self.program.wait_message_box(x, proc)
                if manager:
                    manager.wait_line("registered")
                end(proc, manager)
                ended = x.wait_exit(proc, timeout=1.0)
                if code is not None:
                    self.assertEqual(ended, code, x.log(proc))
                self.assertEqual(files_in(os.path.join(app, DATA_FOLDER)), before)


def files_in(folder):
    """Every file under `folder` with its bytes and its time of change."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder)] = (read(path), os.stat(path).st_mtime_ns)
    return found


if __name__ == "__main__":
    program_test.main(PROGRAM)
