"""Fault cases shared by the Linux and the Windows program: a clipboard another program
holds, data files that are huge, binary or in a foreign code page, many keys pressed
in random order, some in one tick, a disk that fills up during the close, saves killed
at random moments, and the session ending while the tray menu is open.

The classes are mixed into a desktop's test module beside a program_test.ProgramTestCase
(LinuxTestCase or WineTestCase); some ask the desktop's class for more (see each class).
"""

import os
import random
import select
import shutil
import signal
import subprocess
import tempfile
import time

from app_defs import (DATA_FOLDER, MAIN_TITLE, OPTIONS_FILE, SLOT, TAIL_FILES, TICK, data_file,
                      read, snapshot, tail_file_bytes)
from program_base import KEYS, click_control
from waits import holds_for, wait_until



def repeated_lines(line, size, encoding="utf-8"):
    """`line` again and again, as many whole times as fit in `size` bytes."""
    return line * (size // len(line.encode(encoding)))


SEED = int(os.environ.get("TAIL_TEST_SEED", time.time_ns() % 1_000_000))


def edit_slot1(x, main, text, tick=True):
    """Replaces slot 1's text by pasting it from the clipboard and, with `tick`, clicks
    its option."""
    x.clipboard_write(text)
    x.activate(main)
    click_control(x, main, "Form1", SLOT[1].text)
    x.key("ctrl+a", "ctrl+v")
    if tick:
        click_control(x, main, "Form1", SLOT[1].check)


class HeldClipboardCases:
    FIRST = "一号尾巴 first"
    SECOND = "二号尾巴 second"

    def test_a_held_clipboard_never_pastes_stale_text_and_the_next_press_works(self):
        run = self.launch(tails={1: self.FIRST, 2: self.SECOND})
        holder = self.program.hold_clipboard(self.x, run.app)
        self.addCleanup(self.x.stop, holder)
        self.x.activate(run.target_window)
        self.press("F8")
        run.wait_record(lambda r: r["events"][:1] == ["F8"], "the target receives F8")
        # X lets the program take the clipboard from a hung owner, so slot 1 may be
        # pasted; Windows keeps it locked, so the slot is skipped after a second, and
        # the user told. Never anything else.
        holds_for(lambda: run.record()["pastes"] in ([], [self.FIRST]), 3 * TICK,
                  message="only slot 1's own text, or nothing, is pasted")
        if self.program.clipboard_locks:
            self.program.answer_message_box(self.x, run.proc)
            self.x.activate(run.target_window)
        self.x.stop(holder)
        self.press("F9")
        record = run.wait_record(lambda r: r["pastes"][-1:] == [self.SECOND], "F9 pastes")
        self.assertIn(record["pastes"], ([self.SECOND], [self.FIRST, self.SECOND]))

    def test_paste_in_from_a_held_clipboard_keeps_the_slot(self):
        run = self.launch(tails={1: self.FIRST})
        holder = self.program.hold_clipboard(self.x, run.app)
        self.addCleanup(self.x.stop, holder)
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].paste)
        self.program.wait_clipboard_asked(self.x, run.proc, holder)
        self.x.stop(holder)
        # The slot still holds its text: F8 pastes it. On X the program may have waited
        # for the holder's answer a while before it polls the keys again.
        self.x.activate(run.target_window)
        self.press("F8")
        record = run.wait_pastes(1, timeout=3 * self.program.step_bound)
        self.assertEqual(record["pastes"], [self.FIRST])


class PasteInSteps:
    """Steps of the paste-in cases, mixed into a program_test.ProgramTestCase."""

    def click_paste_in(self, run, slot):
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[slot].paste)

    def dismiss_message_box(self, run, timeout=None):
        box = self.program.wait_message_box(self.x, run.proc,
                                            timeout=timeout or self.program.step_bound)
        self.x.activate(box)
        self.x.key("Return")
        wait_until(lambda: not self.x.window_exists(box), timeout=self.program.step_bound,
                   message="the message box closes")

    def assert_files(self, run, slots):
        """Each slot's file holds its text; a long one that does not is told in short."""
        for slot, text in slots.items():
            got = read(data_file(run.app, TAIL_FILES[slot - 1]))
            want = tail_file_bytes(text)
            if got != want:
                at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                          min(len(got), len(want)))
                self.fail(f"slot {slot}'s file: {len(got)} bytes, not {len(want)}; from byte "
                          f"{at}: {got[at:at + 60]!r}, not {want[at:at + 60]!r}")


class HugePasteInCases(PasteInSteps):
    """What a save writes, the next start reads: a paste-in of a text whose tail file
    would be larger than the start reads is refused with a message and the slot keeps
    its text; a text whose file fits is taken, saved at the close and read by the
    next start. The desktop's class gives HUGE_OFFERS, (case, text offered, the
    slot's text after the paste-in or None when it is refused), and
    wait_taken(run, offer), which returns once the program has taken an offered text."""

    HUGE_OFFERS = ()
    OLD = {1: "旧的尾巴", 3: "三号 marker"}
    HUGE_BOUND = 120.0  # seconds for a huge text to go through on a busy machine

    def test_a_huge_paste_in_is_refused_or_read_back_by_the_next_start(self):
        for name, offer, taken in self.HUGE_OFFERS:
            with self.subTest(name), self.own_run():
                run = self.launch(tails=self.OLD)
                with run.diagnosed():
                    self.paste_in_huge(run, offer, taken)

    def paste_in_huge(self, run, offer, taken):
        x, program = self.x, self.program
        owner = program.offer_clipboard(x, run.app, offer)
        self.addCleanup(x.stop, owner.proc)
        self.click_paste_in(run, 1)
        if taken is None:
            self.dismiss_message_box(run, timeout=self.HUGE_BOUND)
        else:
            self.wait_taken(run, owner)
        self.assertEqual(self.close_main_window(run), 0, x.log(run.proc))
        self.assert_files(run, {1: self.OLD[1] if taken is None else taken})
        # The next start reads the file and, nothing edited, writes it back as it was.
        before = read(data_file(run.app, TAIL_FILES[0]))
        proc = program.start(x, run.app)
        self.addCleanup(x.stop, proc)
        main = program.wait_window(x, MAIN_TITLE, proc, timeout=self.HUGE_BOUND)
        program.close_window(x, main)
        self.assertEqual(x.wait_exit(proc, timeout=self.HUGE_BOUND), 0, x.log(proc))
        self.assertTrue(read(data_file(run.app, TAIL_FILES[0])) == before)


class OddDataFileCases:
    """Each case lays down one odd file; the program either starts with it and writes it
    back unchanged, or refuses it with a message and leaves every file as it was."""

    SHIFT_JIS = "日本語のテキストです。カタカナ".encode("shift_jis") + b"\r\n"  # reads as GBK
    CP1252 = "Ünïcödé text".encode("cp1252") + b"\r\n"  # GBK refuses it
    BINARY = random.Random(7).randbytes(4096)

    def lay_down(self, app, name, content):
        """content: bytes, or an int for a file of that many NUL bytes (sparse, fast)."""
        path = data_file(app, name)
        with open(path, "wb") as f:
            if isinstance(content, int):
                f.truncate(content)
            else:
                f.write(content)

    def test_odd_tail_and_options_files(self):
        mb = 1024 * 1024
        # (case, file, content, what the program does: "starts", "refuses" at the
        # start, or starts and "names it at the close")
        cases = [
            ("Shift-JIS bytes that read as GBK", TAIL_FILES[1], self.SHIFT_JIS, "starts"),
            ("code page 1252", TAIL_FILES[1], self.CP1252, "refuses"),
            ("binary bytes", TAIL_FILES[1], self.BINARY, "refuses"),
            ("20 MB of NUL bytes", TAIL_FILES[1], 20 * mb, "refuses"),
            ("70 MB, beyond any tail", TAIL_FILES[1], 70 * mb, "refuses"),
            ("20 MB options file", OPTIONS_FILE,
             b"[peizhi]\r\nCheck1=1\r\n" + b";" * (20 * mb) + b"\r\n", "names it at the close"),
        ]
        for name, file_name, content, outcome in cases:
            with self.subTest(name), self.own_run():
                app = self.program.prepare_app(self.x, tails={1: "一", 3: "三"}, options={1: 0})
                self.lay_down(app, file_name, content)
                before = snapshot(app)
                proc = self.program.start(self.x, app)
                self.addCleanup(self.x.stop, proc)
                if outcome == "refuses":
                    box = self.program.wait_message_box(self.x, proc)
                    self.x.activate(box)
                    self.x.key("Return")
                    self.assertEqual(self.x.wait_exit(proc, timeout=self.program.step_bound), 1,
                                     self.x.log(proc))
                    self.assertEqual(snapshot(app), before)
                    continue
                main = self.program.wait_window(self.x, MAIN_TITLE, proc)
                self.program.close_window(self.x, main)
                if outcome == "names it at the close":
                    box = self.program.wait_message_box(self.x, proc,
                                                        timeout=self.program.step_bound)
                    self.x.activate(box)
                    self.x.key("Return")
                self.assertEqual(self.x.wait_exit(proc, timeout=self.program.step_bound), 0,
                                 self.x.log(proc))
                # Nothing was edited: every file holds what it held.
                self.assertEqual(read(data_file(app, file_name)), before[file_name])
                self.assertEqual(read(data_file(app, TAIL_FILES[0])),
                                 tail_file_bytes("一"))


class RandomPressCases:
    PRESSES = 50
    TEXTS = {1: "一号尾巴 first", 2: "二号尾巴 second\r\n第二行", 3: "三号尾巴 third"}

    def test_fifty_presses_in_random_order(self):
        seed = SEED
        print(f"\n[random presses] seed {seed} (TAIL_TEST_SEED={seed} repeats it)")
        rng = random.Random(seed)
        run = self.launch(tails=self.TEXTS)
        expected = []
        pressed = 0
        while pressed < self.PRESSES:
            # A third of the groups are two or three keys in one chord: they are served
            # in slot order, whatever order they went down in, when they go down within
            # the few ms the program gives a chord. A machine too busy to run xdotool
            # that fast splits the chord: then they go in the order they went down.
            size = rng.choice((1, 1, 1, 1, 2, 3)) if self.PRESSES - pressed >= 3 else 1
            slots = rng.sample(sorted(KEYS), size)
            keys = [KEYS[s] for s in slots]
            if size == 1:
                self.press(keys[0])
            else:
                self.program.press_in_one_tick(self.x, *keys)
            pressed += size
            texts = lambda order: [self.program.pasted(self.TEXTS[s]) for s in order]
            record = run.wait_pastes(len(expected) + size)
            self.assertEqual(record["pastes"][:len(expected)], expected, f"seed {seed}")
            group = record["pastes"][len(expected):]
            self.assertIn(group, (texts(sorted(slots)), texts(slots)),
                          f"seed {seed}, after {pressed} presses")
            expected += group
        holds_for(lambda: run.record()["pastes"] == expected, 2 * TICK,
                  message=f"no paste beyond the presses (seed {seed})")


class DiskFullCases:
    """The program's folder on a small tmpfs that a filler file fills up; needs root to
    mount it."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")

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
        x, program = self.x, self.program
        old = {1: "旧的尾巴", 2: "二", 3: "三"}
        app = program.prepare_app(x, tails=old, options={1: 0})
        mount, app = self.mount_small_disk(app)
        before = snapshot(app)
        # A long new text: its file cannot fit in the last page left.
        new_text = "写满磁盘 " * 600
        for leave, name in ((0, "nothing left"), (4096, "one page left")):
            with self.subTest(name):
                proc = program.start(x, app)
                self.addCleanup(x.stop, proc)
                main = program.wait_window(x, MAIN_TITLE, proc)
                filler = self.fill(mount, leave)
                self.addCleanup(lambda f=filler: os.path.exists(f) and os.remove(f))
                edit_slot1(x, main, new_text)
                program.close_window(x, main)
                # The message names the files not saved (the unit tests check its text).
                box = program.wait_message_box(x, proc, timeout=program.step_bound)
                x.activate(box)
                x.key("Return")
                self.assertEqual(x.wait_exit(proc, timeout=program.step_bound), 0, x.log(proc))
                # Every file holds its old content or its new one, never a part.
                after = snapshot(app)
                self.assertEqual(after[TAIL_FILES[0]], before[TAIL_FILES[0]])
                for file_name in TAIL_FILES[1:]:
                    self.assertEqual(after[file_name], before[file_name], file_name)
                saved_options = b"[peizhi]\r\nCheck1=1\r\nCheck2=0\r\nCheck3=0\r\n"
                self.assertIn(after[OPTIONS_FILE], (before[OPTIONS_FILE], saved_options))
                self.assertEqual([n for n in os.listdir(os.path.join(app, DATA_FOLDER))
                                  if n.endswith(".tmp")], [])
                os.remove(filler)

        # With room again, the next close saves (the option was saved ticked above).
        proc = program.start(x, app)
        self.addCleanup(x.stop, proc)
        main = program.wait_window(x, MAIN_TITLE, proc)
        edit_slot1(x, main, new_text, tick=False)
        program.close_window(x, main)
        self.assertEqual(x.wait_exit(proc, timeout=program.step_bound), 0, x.log(proc))
        self.assertEqual(read(data_file(app, TAIL_FILES[0])), tail_file_bytes(new_text))
        self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))


def round_text(slot, n):
    """The text save_loop gives slot `slot` in round `n`."""
    return "".join(f"尾巴{slot} round {n}；" for _ in range(n % 40 + 1))


class KilledWhileSavingCases:
    """save_loop saves through the program's own main window, again and again, and is
    killed at a random moment, many times; then the real program starts on the files.
    The desktop's class gives `start_save_loop(app, first, last)`, a process with its
    stdout on a pipe, and may change KILLS."""

    KILLS = 150

    def test_a_save_killed_at_any_moment_leaves_whole_files(self):
        print(f"\n[kill while saving] seed {SEED} (TAIL_TEST_SEED={SEED} repeats it)")
        rng = random.Random(SEED)
        x, program = self.x, self.program
        app = program.prepare_app(x, tails={1: "旧的尾巴"}, options={1: 0})
        # Each file's every whole content: the first one and those of each round.
        rounds = 400  # each run saves up to 50 of them, from a random one on
        whole = {name: {read(data_file(app, name))} |
                 {tail_file_bytes(round_text(s, n)) for n in range(1, rounds + 51)}
                 for s, name in enumerate(TAIL_FILES, start=1)}
        ini_whole = {read(data_file(app, OPTIONS_FILE))} | {
            "[peizhi]\r\nCheck1={0}\r\nCheck2={0}\r\nCheck3={0}\r\n".format(n % 2).encode()
            for n in (0, 1)}
        saved_rounds = 0
        for kill in range(self.KILLS):
            first = rng.randrange(1, rounds + 1)
            proc = self.start_save_loop(app, first, first + 49)
            # The random moment of the kill, counted from the end of the first save:
            # a program's start takes longer than a save, and much longer under Wine.
            ready, _, _ = select.select([proc.stdout], [], [], program.step_bound)
            if ready:
                saved_rounds += proc.stdout.readline().count(b"saved ")
            time.sleep(rng.uniform(0, 0.05))
            proc.kill()
            out, _ = proc.communicate()
            self.assertEqual(proc.returncode, -signal.SIGKILL, f"save_loop ended by itself: "
                             f"{out.decode(errors='replace')}")
            saved_rounds += out.count(b"saved ")
            files = snapshot(app)
            for name, content in files.items():
                allowed = ini_whole if name == OPTIONS_FILE else whole[name]
                self.assertIn(content, allowed, f"{name} after kill {kill} (seed {SEED})")
        self.assertGreater(saved_rounds, 0, "no save ever finished: kill later")
        leftovers = [n for n in os.listdir(os.path.join(app, DATA_FOLDER)) if n.endswith(".tmp")]
        print(f"[kill while saving] {saved_rounds} saves finished, {len(leftovers)} "
              "temporary files left by the kills")

        # The next start reads the last whole content and pays no heed to the rest.
        last = read(data_file(app, TAIL_FILES[0])).decode("gbk").removesuffix("\r\n")
        proc = program.start(x, app)
        self.addCleanup(x.stop, proc)
        program.wait_window(x, MAIN_TITLE, proc)
        target = program.start_target(x, app)
        self.addCleanup(x.stop, target.proc)
        program.press(x, "F8")
        record = wait_until(lambda: (r := target.record()) and r["pastes"] and r,
                            timeout=program.step_bound, message="F8 pastes")
        self.assertEqual(record["pastes"], [last])


class TrayMenuEndCases:
    """The tray menu is open (a nested event loop) when the session ends. The desktop's
    class gives `session_ends()`: (name, a new session for the case, end(x, proc)) for
    each way its session can end."""

    session_options = {"trayer": True}

    def open_tray_menu(self, x, text):
        app = self.program.prepare_app(x, tails={1: "旧的尾巴"}, options={1: 0})
        proc = self.program.start(x, app)
        main = self.program.wait_window(x, MAIN_TITLE, proc)
        edit_slot1(x, main, text)
        click_control(x, main, "Form1", "Command3")
        icon = self.program.tray_icon(x, proc)
        x.click_window(icon, button=3)
        self.program.tray_menu(x, proc, wait=True)
        return app, proc

    def test_the_session_ends_while_the_tray_menu_is_open(self):
        for name, session, end in self.session_ends():
            with self.subTest(name), session() as x:
                text = f"saved when {name}"
                app, proc = self.open_tray_menu(x, text)
                try:
                    end(x, proc)
                    # A clean end: no signal, no core dump; the edits are saved.
                    self.assertEqual(x.wait_exit(proc, timeout=self.program.step_bound), 0,
                                     x.log(proc))
                finally:
                    x.stop(proc)
                self.assertEqual(read(data_file(app, TAIL_FILES[0])),
                                 tail_file_bytes(text))
                self.assertIn(b"Check1=1\r\n", read(data_file(app, OPTIONS_FILE)))
