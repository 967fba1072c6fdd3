#!/usr/bin/env python3
"""End-to-end fault tests of the Linux program: the cases shared with Wine (fault_cases.py)
and those of Linux alone: a disk that fills up during the close, a save killed at
random moments, and the end of the X server or of the session while the tray menu is
open.

    linux_fault_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options; TAIL_TEST_SEED repeats
the random presses and kill moments. The save loop is save_loop, built under
<build>/app-probes (--save-loop, or TAIL_SAVE_LOOP).
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_cases  # noqa: E402
import paste_cases  # noqa: E402
import programs  # noqa: E402
import xsession  # noqa: E402
from paste_cases import CHECK1, CLIENT_TWIPS, TEXT1  # noqa: E402
from persistence_cases import OPTIONS_FILE, data_file, read, snapshot  # noqa: E402
from programs import MAIN_TITLE  # noqa: E402
from xsession import wait_until  # noqa: E402

PROGRAM = programs.LinuxProgram(os.environ.get("TAIL_APP_DIR"), os.environ.get("TAIL_TARGET"))
SAVE_LOOP = os.environ.get("TAIL_SAVE_LOOP")
SEED = int(os.environ.get("TAIL_TEST_SEED", time.time_ns() % 1_000_000))
COMMAND3 = (5760, 8160, 1215, 495)  # "后台运行"


class LinuxFaultTestCase(paste_cases.PasteTestCase):
    program = PROGRAM


class HeldClipboardTest(fault_cases.HeldClipboardCases, LinuxFaultTestCase):
    pass


class OddDataFileTest(fault_cases.OddDataFileCases, LinuxFaultTestCase):
    pass


class RandomPressTest(fault_cases.RandomPressCases, LinuxFaultTestCase):
    pass


def edit_slot1(x, main, text, tick=True):
    """Replaces slot 1's text by pasting it from the clipboard and, with `tick`, clicks
    its option."""
    scale = x.geometry(main)[2] / CLIENT_TWIPS[0]

    def click(rect):
        left, top, width, height = rect
        x.xdotool("mousemove", "0", "0")  # --sync waits for a move
        x.click(round((left + width / 2) * scale), round((top + height / 2) * scale), window=main)

    x.clipboard_write(text)
    x.activate(main)
    click(TEXT1)
    x.key("ctrl+a", "ctrl+v")
    if tick:
        click(CHECK1)


class DiskFullTest(unittest.TestCase):
    """The program's folder on a small tmpfs that a filler file fills up."""

    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        if os.geteuid() != 0:
            raise unittest.SkipTest("mounting a small tmpfs needs root")
        cls.x = cls.program.session(cls)

    def mount_small_disk(self, app):
        """Moves the program's folder onto a fresh tmpfs with room for little more."""
        used = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(app) for f in fs)
        mount = tempfile.mkdtemp(prefix="small-disk-", dir=self.x.tmp)
        size = used + 1024 * 1024
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mount], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", mount], check=False)
        moved = os.path.join(mount, "app")
        shutil.copytree(app, moved, symlinks=True)
        return mount, moved

    def fill(self, mount, leave=0):
        """Fills the disk up to `leave` bytes; returns the filler's path."""
        filler = os.path.join(mount, "filler")
        fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        try:
            while os.write(fd, b"\0" * 65536):
                pass
        except OSError:
            pass  # full
        finally:
            os.close(fd)
        if leave:
            os.truncate(filler, max(0, os.path.getsize(filler) - leave))
        return filler

    def test_a_full_disk_at_the_close_keeps_whole_files_and_a_later_close_saves(self):
        old = {1: "旧的尾巴", 2: "二", 3: "三"}
        app = self.program.prepare_app(self.x, tails=old, options={1: 0})
        mount, app = self.mount_small_disk(app)
        before = snapshot(app)
        # A long new text: its file cannot fit in the last page left.
        new_text = "写满磁盘 " * 600
        for leave, name in ((0, "nothing left"), (4096, "one page left")):
            with self.subTest(name):
                proc = self.program.start(self.x, app)
                self.addCleanup(self.x.stop, proc)
                main = self.program.wait_window(self.x, MAIN_TITLE, proc)
                filler = self.fill(mount, leave)
                self.addCleanup(lambda f=filler: os.path.exists(f) and os.remove(f))
                edit_slot1(self.x, main, new_text)
                self.program.close_window(self.x, main)
                # The message names the files not saved (the unit tests check its text).
                box = self.program.wait_message_box(self.x, proc, timeout=self.program.step_bound)
                self.x.activate(box)
                self.x.key("Return")
                self.assertEqual(self.x.wait_exit(proc, timeout=self.program.step_bound), 0,
                                 self.x.log(proc))
                # Every file holds its old content or its new one, never a part.
                after = snapshot(app)
                self.assertEqual(after["xinglu1.txt"], before["xinglu1.txt"])
                for name in ("xinglu2.txt", "xinglu3.txt"):
                    self.assertEqual(after[name], before[name], name)
                saved_options = b"[peizhi]\r\nCheck1=1\r\nCheck2=0\r\nCheck3=0\r\n"
                self.assertIn(after[OPTIONS_FILE], (before[OPTIONS_FILE], saved_options))
                self.assertEqual([n for n in os.listdir(os.path.join(app, "brisvan"))
                                  if n.endswith(".tmp")], [])
                os.remove(filler)

        # With room again, the next close saves (the option was saved ticked above).
        proc = self.program.start(self.x, app)
        self.addCleanup(self.x.stop, proc)
        main = self.program.wait_window(self.x, MAIN_TITLE, proc)
        edit_slot1(self.x, main, new_text, tick=False)
        self.program.close_window(self.x, main)
        self.assertEqual(self.x.wait_exit(proc, timeout=self.program.step_bound), 0,
                         self.x.log(proc))
        self.assertEqual(read(data_file(app, "xinglu1.txt")), xsession.tail_file_bytes(new_text))
        self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))


def round_text(slot, n):
    """The text save_loop gives slot `slot` in round `n`."""
    return "".join(f"尾巴{slot} round {n}；" for _ in range(n % 40 + 1))


class KilledWhileSavingTest(unittest.TestCase):
    """save_loop saves through the program's own main window, again and again, and is
    killed at a random moment, many times; then the real program starts on the files."""

    program = PROGRAM
    KILLS = 150

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        if not SAVE_LOOP or not os.path.exists(SAVE_LOOP):
            raise unittest.SkipTest(f"save_loop is not built: {SAVE_LOOP!r} (see --save-loop)")

    def test_a_save_killed_at_any_moment_leaves_whole_files(self):
        print(f"\n[kill while saving] seed {SEED} (TAIL_TEST_SEED={SEED} repeats it)")
        rng = random.Random(SEED)
        x = self.x = xsession.XSession.for_class(type(self))
        app = self.program.prepare_app(x, tails={1: "旧的尾巴"}, options={1: 0})
        # Each file's every whole content: the first one and those of each round.
        rounds = 400  # each run saves up to 50 of them, from a random one on
        whole = {f"xinglu{s}.txt": {read(data_file(app, f"xinglu{s}.txt"))} |
                 {xsession.tail_file_bytes(round_text(s, n)) for n in range(1, rounds + 51)}
                 for s in (1, 2, 3)}
        ini_whole = {read(data_file(app, OPTIONS_FILE))} | {
            "[peizhi]\r\nCheck1={0}\r\nCheck2={0}\r\nCheck3={0}\r\n".format(n % 2).encode()
            for n in (0, 1)}
        saved_rounds = 0
        for kill in range(self.KILLS):
            first = rng.randrange(1, rounds + 1)
            proc = subprocess.Popen([SAVE_LOOP, app, str(first), str(first + 49)],
                                    stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
            time.sleep(rng.uniform(0, 0.05))  # the random moment of the kill
            proc.kill()
            out, err = proc.communicate()
            self.assertEqual(proc.returncode, -signal.SIGKILL, err.decode())
            saved_rounds += out.count(b"saved ")
            files = snapshot(app)
            for name, content in files.items():
                allowed = ini_whole if name == OPTIONS_FILE else whole[name]
                self.assertIn(content, allowed, f"{name} after kill {kill} (seed {SEED})")
        self.assertGreater(saved_rounds, 0, "no save ever finished: kill later")
        leftovers = [n for n in os.listdir(os.path.join(app, "brisvan")) if n.endswith(".tmp")]
        print(f"[kill while saving] {saved_rounds} saves finished, {len(leftovers)} "
              "temporary files left by the kills")

        # The next start reads the last whole content and pays no heed to the rest.
        last = read(data_file(app, "xinglu1.txt")).decode("gbk").removesuffix("\r\n")
        proc = self.program.start(x, app)
        self.addCleanup(x.stop, proc)
        self.program.wait_window(x, MAIN_TITLE, proc)
        target = self.program.start_target(x, app)
        self.addCleanup(x.stop, target.proc)
        self.program.press(x, "F8")
        record = wait_until(lambda: (r := target.record()) and r["pastes"] and r,
                            timeout=self.program.step_bound, message="F8 pastes")
        self.assertEqual(record["pastes"], [last])


class TrayMenuFaultTest(unittest.TestCase):
    """The tray menu is open (a nested event loop) when the session ends."""

    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()

    def open_tray_menu(self, x, text):
        app = self.program.prepare_app(x, tails={1: "旧的尾巴"}, options={1: 0})
        proc = self.program.start(x, app)
        main = self.program.wait_window(x, MAIN_TITLE, proc)
        edit_slot1(x, main, text)
        scale = x.geometry(main)[2] / CLIENT_TWIPS[0]
        left, top, width, height = COMMAND3
        x.click(round((left + width / 2) * scale), round((top + height / 2) * scale), window=main)
        icon = self.program.tray_icon(x, proc)
        x.click_window(icon, button=3)
        self.program.tray_menu(x, proc, wait=True)
        return app, proc

    def test_the_session_ends_while_the_tray_menu_is_open(self):
        cases = [
            ("the X server goes away", lambda x, proc: x.kill_display()),
            ("SIGTERM", lambda x, proc: self.program.end_session(x, proc)),
        ]
        for name, end in cases:
            with self.subTest(name), xsession.XSession(name="tray-menu-end", trayer=True) as x:
                text = f"saved when {name}"
                app, proc = self.open_tray_menu(x, text)
                try:
                    end(x, proc)
                    # A clean end: no signal, no core dump; the edits are saved.
                    self.assertEqual(x.wait_exit(proc, timeout=self.program.step_bound), 0,
                                     x.log(proc))
                finally:
                    x.stop(proc)
                self.assertEqual(read(data_file(app, "xinglu1.txt")),
                                 xsession.tail_file_bytes(text))
                self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--save-loop")
    args, rest = parser.parse_known_args()
    SAVE_LOOP = args.save_loop or SAVE_LOOP
    sys.argv = [sys.argv[0]] + rest
    programs.main(PROGRAM)
