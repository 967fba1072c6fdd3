"""Fault cases shared by the Linux and the Windows program: a clipboard another program
holds, data files that are huge, binary or in a foreign code page, and many keys
pressed in random order, some in one tick.

The classes are mixed into a desktop's test module beside a paste_cases.PasteTestCase
subclass whose `program` is a programs.LinuxProgram or WineProgram.
"""

import os
import random
import time

import xsession
from paste_cases import TICK
from persistence_cases import OPTIONS_FILE, data_file, read, snapshot
from programs import MAIN_TITLE
from xsession import holds_for

PASTE_IN1 = (3840, 1440, 855, 255)  # slot 1's "粘贴入内", in twips


class HeldClipboardCases:
    FIRST = "一号尾巴 first"
    SECOND = "二号尾巴 second"

    def test_a_held_clipboard_never_pastes_stale_text_and_the_next_press_works(self):
        run = self.launch(tails={1: self.FIRST, 2: self.SECOND})
        holder = self.program.hold_clipboard(self.x, run.app)
        self.addCleanup(self.x.stop, holder)
        self.x.activate(run.target_window)
        self.press("F8")
        self.wait_record(lambda r: r["events"][:1] == ["F8"], "the target receives F8")
        # X lets the program take the clipboard from a hung owner, so slot 1 may be
        # pasted; Windows keeps it locked, so the slot is skipped. Never anything else.
        holds_for(lambda: self.run_.record()["pastes"] in ([], [self.FIRST]), 3 * TICK,
                  message="only slot 1's own text, or nothing, is pasted")
        self.x.stop(holder)
        self.press("F9")
        record = self.wait_record(lambda r: r["pastes"][-1:] == [self.SECOND], "F9 pastes")
        self.assertIn(record["pastes"], ([self.SECOND], [self.FIRST, self.SECOND]))

    def test_paste_in_from_a_held_clipboard_keeps_the_slot(self):
        run = self.launch(tails={1: self.FIRST})
        holder = self.program.hold_clipboard(self.x, run.app)
        self.addCleanup(self.x.stop, holder)
        self.x.activate(run.main_window)
        self.click_control(run, PASTE_IN1)
        self.program.wait_clipboard_asked(self.x, holder)
        self.x.stop(holder)
        # The slot still holds its text: F8 pastes it. On X the program may have waited
        # for the holder's answer a while before it polls the keys again.
        self.x.activate(run.target_window)
        self.press("F8")
        record = self.wait_pastes(1, timeout=3 * self.program.step_bound)
        self.assertEqual(record["pastes"], [self.FIRST])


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
            ("Shift-JIS bytes that read as GBK", "xinglu2.txt", self.SHIFT_JIS, "starts"),
            ("code page 1252", "xinglu2.txt", self.CP1252, "refuses"),
            ("binary bytes", "xinglu2.txt", self.BINARY, "refuses"),
            ("20 MB of NUL bytes", "xinglu2.txt", 20 * mb, "refuses"),
            ("70 MB, beyond any tail", "xinglu2.txt", 70 * mb, "refuses"),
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
                self.assertEqual(read(data_file(app, "xinglu1.txt")),
                                 xsession.tail_file_bytes("一"))


class RandomPressCases:
    PRESSES = 50
    TEXTS = {1: "一号尾巴 first", 2: "二号尾巴 second\r\n第二行", 3: "三号尾巴 third"}
    KEYS = {1: "F8", 2: "F9", 3: "F10"}

    def test_fifty_presses_in_random_order(self):
        seed = int(os.environ.get("TAIL_TEST_SEED", time.time_ns() % 1_000_000))
        print(f"\n[random presses] seed {seed} (TAIL_TEST_SEED={seed} repeats it)")
        rng = random.Random(seed)
        self.launch(tails=self.TEXTS)
        expected = []
        pressed = 0
        while pressed < self.PRESSES:
            # A third of the groups are two or three keys in one tick: they are served
            # in slot order, whatever order they went down in.
            size = rng.choice((1, 1, 1, 1, 2, 3)) if self.PRESSES - pressed >= 3 else 1
            slots = rng.sample(sorted(self.KEYS), size)
            keys = [self.KEYS[s] for s in slots]
            if size == 1:
                self.press(keys[0])
            else:
                self.program.press_in_one_tick(self.x, *keys)
            pressed += size
            expected += [self.TEXTS[s] for s in sorted(slots)]
            record = self.wait_pastes(len(expected))
            self.assertEqual(record["pastes"], expected, f"seed {seed}, after {pressed} presses")
        holds_for(lambda: self.run_.record()["pastes"] == expected, 2 * TICK,
                  message=f"no paste beyond the presses (seed {seed})")
