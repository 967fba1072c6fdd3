"""Paste cases shared by the Linux and the Windows program: F8, F9, F10 pressed in
another window paste the slots' texts there.

The *Cases classes hold the test bodies and are mixed into a desktop's test module
beside a program_test.ProgramTestCase (LinuxTestCase or WineTestCase), which starts one
program and one target window per test.
"""

import time

import app_defs
from app_defs import SLOT, TICK
from program_base import CHINESE, KEYS, PASTE_BOUND
from waits import WaitTimeout, holds_for, wait_until

# F10 is the menu key of most programs: while slot 3 holds text the program takes it
# from the focused application, which then never receives it. F8 and F9 it watches.
TAKEN = "F10"

# Texts as they stand in the tail files (each file: the text in GBK, then CR LF).
MULTI_LINE = "第一行 first line\r\n第二行 second line\r\n\r\n第四行，前面空一行"
LONE_LF = "行内的换行\n保留 (a lone LF is part of its line)"
SLOT_FILES = {1: CHINESE, 2: MULTI_LINE, 3: LONE_LF}
# A megabyte on one line with no place to break it, as a pasted blob of base64: a text
# box that lays it out at once is busy for minutes.
LONG_LINE = ("QmFzZTY0IGJsb2Ig0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN" * 16384)[:1 << 20]


def received(*keys):
    """The keys of `keys` that reach the target while slot 3 holds text."""
    return [k for k in keys if k != TAKEN]


class SlotPasteCases:
    def test_each_key_pastes_its_slot(self):
        # All three slots hold different texts, so a key that served the wrong slot shows.
        for slot, key in KEYS.items():
            with self.subTest(key=key), self.own_run():
                run = self.launch(tails=SLOT_FILES)
                expected = SLOT_FILES[slot]
                self.press(key)
                record = run.wait_pastes(1)
                self.assertEqual(record["pastes"], [self.program.pasted(expected)])
                self.assertEqual(record["text"], self.program.shown(expected))
                # The target got the key itself, but F10; no Ctrl+Enter with the option off.
                self.assertEqual(record["events"], received(key, "Ctrl+V", "paste"))
                self.assertEqual(self.x.clipboard_read(), self.program.on_x_clipboard(expected))
                for name in self.program.private_formats:
                    self.assertIn(name, record["formats"])
                # One tap pastes once: the press is not seen again at later ticks.
                holds_for(lambda: len(run.record()["pastes"]) == 1, 3 * TICK,
                          message="a single tap pasted once")


class AutoReplyCases:
    def test_ctrl_enter_follows_the_paste_only_when_ticked(self):
        run = self.launch(tails=SLOT_FILES, options={1: 1, 2: 0, 3: 1})
        # Ctrl+Enter comes once the paste is in; the next press waits for it, or for a
        # tick's time after an unticked slot's paste, in which a stray one would come.
        # Slot 1 again after the unticked slot 2 shows that the option is the slot's own.
        keys = [("F8", True), ("F9", False), ("F10", True), ("F8", True)]
        posts = 0
        for presses, (key, ticked) in enumerate(keys, start=1):
            self.press(key)
            run.wait_pastes(presses)
            if ticked:
                posts += 1
                run.wait_record(lambda r, n=posts: r["events"].count("Ctrl+Return") == n,
                                 f"Ctrl+Return after {key}'s paste")
            else:
                holds_for(lambda n=posts: run.record()["events"].count("Ctrl+Return") == n,
                          TICK, message=f"no Ctrl+Return after {key}'s paste")
        record = run.record()
        self.assertEqual(
            record["events"],
            received("F8", "Ctrl+V", "paste", "Ctrl+Return",
                     "F9", "Ctrl+V", "paste",
                     "F10", "Ctrl+V", "paste", "Ctrl+Return",
                     "F8", "Ctrl+V", "paste", "Ctrl+Return"),
        )
        self.assertEqual(
            record["pastes"],
            [self.program.pasted(t) for t in (CHINESE, MULTI_LINE, LONE_LF, CHINESE)],
        )


class EmptySlotCases:
    def test_empty_slot_changes_nothing_and_keeps_the_clipboard(self):
        sentinel = "哨兵 sentinel"
        # Slot 1's file has no bytes, slot 2's only a line end (as a save leaves an empty
        # slot) and its option is ticked: neither may send anything.
        run = self.launch(tails={2: "", 3: sentinel}, options={2: 1})
        kept = self.program.on_x_clipboard("剪贴板原有内容 kept\r\n")
        owner = self.x.clipboard_write(kept)
        self.press("F8", "F9")
        run.wait_record(lambda r: r["events"] == ["F8", "F9"], "the target receives F8, F9")

        # Nothing announces a skipped slot: watch over three ticks that nothing happens.
        def unchanged():
            r = run.record()
            return (r["events"] == ["F8", "F9"] and not r["pastes"] and r["text"] == ""
                    and owner.poll() is None and self.x.clipboard_read() == kept)

        holds_for(unchanged, 3 * TICK, message="empty slot left target and clipboard alone")
        # The program was polling all along: the next key pastes.
        self.press("F10")
        record = run.wait_pastes(1)
        self.assertEqual(record["events"], received("F8", "F9", "F10", "Ctrl+V", "paste"))
        self.assertEqual(record["pastes"], [sentinel])


class SameTickCases:
    FIRST = "一号尾巴 first"
    THIRD = "三号尾巴 third\r\n第二行"
    ROUNDS = 3  # the wait between two slots is a race if done wrong; give it chances

    def test_two_keys_in_one_tick_paste_both_in_order(self):
        cases = [
            ({}, []),
            ({1: 1, 3: 1}, ["Ctrl+Return"]),
        ]
        first, third = (self.program.pasted(t) for t in (self.FIRST, self.THIRD))
        for options, after_paste in cases:
            with self.subTest(options=options), self.own_run():
                run = self.launch(tails={1: self.FIRST, 3: self.THIRD}, options=options)
                for n in range(1, self.ROUNDS + 1):
                    self.program.press_in_one_tick(self.x, "F8", "F10")
                    record = run.wait_pastes(2 * n)
                    self.assertEqual(record["pastes"][-2:], [first, third], f"round {n}")
                    if after_paste:  # the second reply is posted a moment after its paste
                        run.wait_record(lambda r: r["events"].count("Ctrl+Return") == 2 * n,
                                         f"both replies of round {n} posted")
                    self.assertEqual(self.x.clipboard_read(), self.program.on_x_clipboard(third),
                                     f"round {n}")
                one_round = (received("F8", "F10")
                             + ["Ctrl+V", "paste"] + after_paste
                             + ["Ctrl+V", "paste"] + after_paste)
                record = run.wait_record(
                    lambda r: len(r["events"]) >= self.ROUNDS * len(one_round),
                    "every key of the rounds arrives",
                )
                self.assertEqual(record["events"], one_round * self.ROUNDS)
                self.assertEqual(record["text"],
                                 self.program.shown(self.FIRST + self.THIRD)
                                 * self.ROUNDS)


class TakenKeyCases:
    """F10 is the focused application's while slot 3 is empty, and the program's from
    the moment the slot has text: at the load, after a paste-in, after typing."""

    TEXT = "三号尾巴 taken\r\n第二行"
    PASTED_IN = "粘贴入内的尾巴"

    def press_f10(self, run):
        """Presses F10: "target" when the target received it, "pasted" when a paste came
        without it, None when neither came within three ticks (a change of slot 3 that
        the program has not seen yet)."""
        before = run.record()
        self.press("F10")

        def f10s(record):  # with a prefix where the target saw a modifier
            return sum(e.endswith("F10") for e in record["events"])

        def outcome():
            r = run.record()
            if f10s(r) > f10s(before):
                return "target"
            if len(r["pastes"]) > len(before["pastes"]):
                return "pasted"
            return None

        try:
            return wait_until(outcome, timeout=3 * TICK)
        except WaitTimeout:
            return None

    def test_f10_is_taken_only_while_slot_3_holds_text(self):
        x, program = self.x, self.program
        run = self.launch(tails={3: self.TEXT})
        self.assertEqual(self.press_f10(run), "pasted", "taken at the load")
        self.assertEqual(run.record()["pastes"], [program.pasted(self.TEXT)])

        x.activate(run.main_window)
        self.click_control(run, SLOT[3].text)
        x.key("ctrl+a", "Delete")
        x.activate(run.target_window)
        wait_until(lambda: self.press_f10(run) == "target", timeout=4 * PASTE_BOUND,
                   message="F10 reaches the target once slot 3 is empty")

        x.clipboard_write(self.PASTED_IN)
        x.activate(run.main_window)
        self.click_control(run, SLOT[3].paste)
        x.activate(run.target_window)
        wait_until(lambda: self.press_f10(run) == "pasted", timeout=4 * PASTE_BOUND,
                   message="F10 pastes slot 3 again after the paste-in")
        record = run.record()
        self.assertEqual(record["pastes"][-1], program.pasted(self.PASTED_IN))
        self.assertEqual(record["events"][-2:], ["Ctrl+V", "paste"])
        # A press made while the machine was slow may still be served after this one
        # (press_f10 gave up on it): its paste is right, an F10 in the target is not.
        seen_events, seen_pastes = len(record["events"]), len(record["pastes"])

        def only_pastes():
            r = run.record()
            return (all(e in ("Ctrl+V", "paste") for e in r["events"][seen_events:])
                    and all(p == record["pastes"][-1] for p in r["pastes"][seen_pastes:]))

        holds_for(only_pastes, 2 * TICK, message="F10 taken: nothing but pastes arrive")


class WatchingTargetCases:
    """A target that reads the clipboard whenever its owner changes (X11: asks for
    TARGETS; Windows: reads the text) and is then busy for a moment before it handles
    the Ctrl+V. That read is not the paste: the next slot of the tick must wait for
    the real one, or it pastes its own text twice."""

    FIRST = "一号尾巴 first"
    THIRD = "三号尾巴 third"
    ROUNDS = 2

    def test_two_keys_in_one_tick_into_a_clipboard_watcher(self):
        first, third = self.FIRST, self.THIRD
        run = self.launch(tails={1: self.FIRST, 3: self.THIRD}, target_args=["--watch-clipboard"])
        for n in range(1, self.ROUNDS + 1):
            self.program.press_in_one_tick(self.x, "F8", "F10")
            record = run.wait_pastes(2 * n)
            self.assertEqual(record["pastes"][-2:], [first, third], f"round {n}")
        self.assertEqual(run.wait_pastes(2 * self.ROUNDS)["pastes"], [first, third] * self.ROUNDS)


class LongLineCases:
    """A slot holding a one-line text of a megabyte."""

    def test_a_megabyte_line_slows_neither_the_start_nor_the_keys(self):
        # The bounds are for a program that is not frozen, with room for a slow machine.
        run = self.launch(tails={1: LONG_LINE, 2: CHINESE},
                          main_bound=app_defs.SPLASH_SECONDS + self.program.step_bound)
        self.press("F9")
        record = run.wait_pastes(1)
        self.assertEqual(record["pastes"], [CHINESE])
        self.assertEqual(self.close_main_window(run), 0)
        self.assertEqual(app_defs.read_tail_file(run.app, 1), app_defs.tail_file_bytes(LONG_LINE))


class ModifierCases:
    """F8 and F10 with Shift, Ctrl, Alt or the logo key held are the application's own
    chords (Shift+F10 opens a context menu): they reach it as they are, nothing is
    pasted, and no key the user holds is changed."""

    MODIFIERS = {"shift": "Shift+", "ctrl": "Ctrl+", "alt": "Alt+", "super": "Win+"}

    def test_a_hotkey_with_a_modifier_is_the_applications(self):
        run = self.launch(tails={1: "一号尾巴", 3: "三号尾巴"})
        expected = []
        for modifier, prefix in self.MODIFIERS.items():
            for key in ("F8", "F10"):
                with self.subTest(chord=f"{modifier}+{key}"):
                    self.press(f"{modifier}+{key}")
                    expected.append(prefix + key)
                    run.wait_record(lambda r: r["events"] == expected,
                                     f"the target receives {prefix}{key}")
        holds_for(lambda: run.record()["events"] == expected, 2 * TICK,
                  message="nothing but the chords arrives")
        self.assertEqual(run.record()["pastes"], [])
        # The keys alone still paste.
        self.press("F8")
        self.assertEqual(run.wait_pastes(1)["pastes"], ["一号尾巴"])


class HeldUpCases:
    """The program held up (stopped, as by a busy machine) while the user presses F8 in
    one window and moves on: a press heard late pastes only where and when it was meant."""

    TEXT = "一号尾巴 held up"
    # held up for (s), the focus moved to the other window meanwhile, pasted
    CASES = [
        ("a second, in the same window", 1.0, False, True),
        ("a second, the focus moved on", 1.0, True, False),
        ("four seconds, the key let go", 4.0, False, False),
        ("four seconds, the focus moved on", 4.0, True, False),
    ]

    def test_a_press_heard_late_pastes_only_into_its_window(self):
        x, program = self.x, self.program
        run = self.launch(tails={1: self.TEXT})
        other = program.start_target(x, run.app, record_name="other-record.json")
        self.addCleanup(x.stop, other.proc)
        for name, seconds, moved, pastes in self.CASES:
            with self.subTest(name):
                x.activate(run.target_window)
                # F9 (slot 2 is empty) reaches the target before the program is held
                # up: under Wine a program held up in the middle of the target's
                # activation would hold up the target's keys too.
                probes = run.record()["events"].count("F9")
                self.press("F9")
                run.wait_record(lambda r: r["events"].count("F9") > probes,
                                 "the target takes keys")
                before = run.record()
                wanted = len(before["pastes"]) + pastes
                elsewhere = len(other.record()["pastes"])
                with program.held_up(run.proc):
                    self.press("F8")
                    run.wait_record(lambda r: len(r["events"]) > len(before["events"]),
                                     "the target receives F8")
                    if moved:
                        x.activate(other.window)
                    time.sleep(seconds)  # the time the program is held up: the case itself
                if pastes:
                    run.wait_pastes(wanted)
                holds_for(lambda: len(run.record()["pastes"]) == wanted
                          and len(other.record()["pastes"]) == elsewhere, 2 * TICK,
                          message="no paste but the one expected")
