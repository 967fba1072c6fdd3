"""Paste cases shared by the Linux and the Windows program: F8, F9, F10 pressed in
another window paste the slots' texts there.

PasteTestCase starts one program and one target window per test on the desktop of its
`program` (a programs.LinuxProgram or WineProgram); the *Cases classes hold the test
bodies and are mixed into a desktop's test module beside a PasteTestCase subclass.
"""

import contextlib
import json
import subprocess
import unittest

import xsession
from programs import MAIN_TITLE
from xsession import WaitTimeout, holds_for, wait_until

KEYS = {1: "F8", 2: "F9", 3: "F10"}
# F10 is the menu key of most programs: while slot 3 holds text the program takes it
# from the focused application, which then never receives it. F8 and F9 it watches.
TAKEN = "F10"
TICK = 0.5  # the poller's interval, seconds
PASTE_BOUND = 5.0  # a paste is due at the next tick; this only bounds a failing wait

# The main window's client area and some of its controls, in twips (left, top, width,
# height), as its definition places them.
CLIENT_TWIPS = (7170, 8760)
TEXT1 = (240, 1800, 6735, 1695)
CHECK1 = (5040, 1440, 1815, 255)
TEXT3 = (240, 6240, 6735, 1695)
PASTE_IN3 = (3840, 5880, 855, 255)  # slot 3's "粘贴入内"

# Texts as they stand in the tail files (each file: the text in GBK, then CR LF).
CHINESE = "星鹿仔的小尾巴：楼主好人，顶一个！"
MULTI_LINE = "第一行 first line\r\n第二行 second line\r\n\r\n第四行，前面空一行"
LONE_LF = "行内的换行\n保留 (a lone LF is part of its line)"
SLOT_FILES = {1: CHINESE, 2: MULTI_LINE, 3: LONE_LF}
# A megabyte on one line with no place to break it, as a pasted blob of base64: a text
# box that lays it out at once is busy for minutes.
LONG_LINE = ("QmFzZTY0IGJsb2Ig0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN" * 16384)[:1 << 20]
SPLASH_SECONDS = 3  # the splash shows this long before the main window


def click_twips(x, window, rect):
    """Clicks the middle of a control of the main window given by its twips rectangle,
    scaled by the window's real width: the program converts twips at the screen's DPI."""
    scale = x.geometry(window)[2] / CLIENT_TWIPS[0]
    left, top, width, height = rect
    # mousemove --sync waits for a move: a pointer already there would never move.
    x.xdotool("mousemove", "0", "0")
    x.click(round((left + width / 2) * scale), round((top + height / 2) * scale), window=window)


def received(*keys):
    """The keys of `keys` that reach the target while slot 3 holds text."""
    return [k for k in keys if k != TAKEN]


def slot_text(file_text):
    """The text a slot holds after loading a file written by tail_file_bytes: a tail
    file is the text followed by one CR LF, and loading takes that line end off."""
    return file_text


class Run:
    """One started program with its own data folder and a focused target window."""

    def __init__(self, app, program, main_window, target):
        self.app = app
        self.program = program
        self.main_window = main_window
        self.target = target
        self.target_window = target.window

    def record(self):
        return self.target.record()


class PasteTestCase(unittest.TestCase):
    """One session per class; one program and one target per test."""

    program = None  # a programs.Program, set by the desktop's module
    session_options = {}

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls, **cls.session_options)

    def launch(self, tails=None, options=None, raw_tails=None, target_args=(), before_start=None,
               app=None, main_bound=None, **start_options):
        """before_start(app) may change the program's folder before the start; `app`, a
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
        target = program.start_target(x, app, target_args)
        self.addCleanup(x.stop, target.proc)
        self.run_ = Run(app, proc, main, target)
        return self.run_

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

    def click_control(self, run, rect):
        """Clicks the middle of a control of the main window given by its twips rectangle."""
        click_twips(self.x, run.main_window, rect)

    def close_main_window(self, run):
        """Closes the main window; returns the program's exit code."""
        self.program.close_window(self.x, run.main_window)
        return self.x.wait_exit(run.program, timeout=self.program.step_bound)

    def wait_record(self, predicate, what, timeout=PASTE_BOUND):
        """Polls the target's record until `predicate(record)` holds; returns the record."""
        run = self.run_
        try:
            return wait_until(
                lambda: (r := run.record()) is not None and predicate(r) and r,
                timeout=timeout,
                message=what,
            )
        except WaitTimeout as e:
            raise AssertionError(self.diagnose(str(e))) from None

    def wait_pastes(self, count, timeout=PASTE_BOUND):
        return self.wait_record(lambda r: len(r["pastes"]) >= count, f"{count} paste(s) arrive",
                                timeout)

    def diagnose(self, message):
        """A failure message with what the target recorded, a screenshot and the logs."""
        x, run = self.x, self.run_
        shot = x.screenshot()
        folder = x.preserve()
        code = run.program.poll()
        state = "still runs" if code is None else f"ended with code {code}"
        try:
            clipboard = x.clipboard_read()
        except subprocess.TimeoutExpired:
            clipboard = "(its owner does not answer)"
        if clipboard and len(clipboard) > 300:  # a huge text: its start is enough
            clipboard = f"{clipboard[:300]}... ({len(clipboard)} characters)"
        focus = (f"active window {x.active_window()}, X input focus "
                 f"{x.xdotool('getwindowfocus', '-f', check=False).strip() or '?'}, "
                 f"target window {run.target_window}")
        return (
            f"{message}\n  program {state}\n  {focus}\n"
            f"  target record: {json.dumps(run.record(), ensure_ascii=False)}\n"
            f"  clipboard: {clipboard!r}\n  screenshot: {shot}\n"
            f"  session folder kept: {folder}\n  program output:\n{x.log(run.program)}"
        )


class SlotPasteCases:
    def test_each_key_pastes_its_slot(self):
        # All three slots hold different texts, so a key that served the wrong slot shows.
        for slot, key in KEYS.items():
            with self.subTest(key=key), self.own_run():
                self.launch(tails=SLOT_FILES)
                expected = slot_text(SLOT_FILES[slot])
                self.press(key)
                record = self.wait_pastes(1)
                self.assertEqual(record["pastes"], [self.program.pasted(expected)])
                self.assertEqual(record["text"], self.program.shown(expected))
                # The target got the key itself, but F10; no Ctrl+Enter with the option off.
                self.assertEqual(record["events"], received(key, "Ctrl+V", "paste"))
                self.assertEqual(self.x.clipboard_read(), self.program.on_x_clipboard(expected))
                for name in self.program.private_formats:
                    self.assertIn(name, record["formats"])
                # One tap pastes once: the press is not seen again at later ticks.
                holds_for(lambda: len(self.run_.record()["pastes"]) == 1, 3 * TICK,
                          message="a single tap pasted once")


class AutoReplyCases:
    def test_ctrl_enter_follows_the_paste_only_when_ticked(self):
        self.launch(tails=SLOT_FILES, options={1: 1, 2: 0, 3: 1})
        # Each press waits for its paste; the next press's F-key marks the end of the
        # previous tick, so a stray Ctrl+Enter would show up before it. Slot 1 again
        # after the unticked slot 2 shows that the option is the slot's own.
        keys = ["F8", "F9", "F10", "F8"]
        for presses, key in enumerate(keys, start=1):
            self.press(key)
            self.wait_pastes(presses)
        record = self.wait_record(
            lambda r: r["events"].count("Ctrl+Return") >= 3, "third Ctrl+Return arrives"
        )
        self.assertEqual(
            record["events"],
            received("F8", "Ctrl+V", "paste", "Ctrl+Return",
                     "F9", "Ctrl+V", "paste",
                     "F10", "Ctrl+V", "paste", "Ctrl+Return",
                     "F8", "Ctrl+V", "paste", "Ctrl+Return"),
        )
        self.assertEqual(
            record["pastes"],
            [self.program.pasted(slot_text(t)) for t in (CHINESE, MULTI_LINE, LONE_LF, CHINESE)],
        )


class EmptySlotCases:
    def test_empty_slot_changes_nothing_and_keeps_the_clipboard(self):
        sentinel = "哨兵 sentinel"
        # Slot 1's file has no bytes, slot 2's only a line end (as a save leaves an empty
        # slot) and its option is ticked: neither may send anything.
        self.launch(tails={2: "", 3: sentinel}, options={2: 1})
        kept = self.program.on_x_clipboard("剪贴板原有内容 kept\r\n")
        owner = self.x.clipboard_write(kept)
        self.press("F8", "F9")
        self.wait_record(lambda r: r["events"] == ["F8", "F9"], "the target receives F8, F9")

        # Nothing announces a skipped slot: watch over three ticks that nothing happens.
        def unchanged():
            r = self.run_.record()
            return (r["events"] == ["F8", "F9"] and not r["pastes"] and r["text"] == ""
                    and owner.poll() is None and self.x.clipboard_read() == kept)

        holds_for(unchanged, 3 * TICK, message="empty slot left target and clipboard alone")
        # The program was polling all along: the next key pastes.
        self.press("F10")
        record = self.wait_pastes(1)
        self.assertEqual(record["events"], received("F8", "F9", "F10", "Ctrl+V", "paste"))
        self.assertEqual(record["pastes"], [slot_text(sentinel)])


class SameTickCases:
    FIRST = "一号尾巴 first"
    THIRD = "三号尾巴 third\r\n第二行"
    ROUNDS = 3  # the wait between two slots is a race if done wrong; give it chances

    def test_two_keys_in_one_tick_paste_both_in_order(self):
        cases = [
            ({}, []),
            ({1: 1, 3: 1}, ["Ctrl+Return"]),
        ]
        first, third = (self.program.pasted(slot_text(t)) for t in (self.FIRST, self.THIRD))
        for options, after_paste in cases:
            with self.subTest(options=options), self.own_run():
                self.launch(tails={1: self.FIRST, 3: self.THIRD}, options=options)
                for n in range(1, self.ROUNDS + 1):
                    self.program.press_in_one_tick(self.x, "F8", "F10")
                    record = self.wait_pastes(2 * n)
                    self.assertEqual(record["pastes"][-2:], [first, third], f"round {n}")
                    self.assertEqual(self.x.clipboard_read(), self.program.on_x_clipboard(third),
                                     f"round {n}")
                one_round = (received("F8", "F10")
                             + ["Ctrl+V", "paste"] + after_paste
                             + ["Ctrl+V", "paste"] + after_paste)
                record = self.wait_record(
                    lambda r: len(r["events"]) >= self.ROUNDS * len(one_round),
                    "every key of the rounds arrives",
                )
                self.assertEqual(record["events"], one_round * self.ROUNDS)
                self.assertEqual(record["text"],
                                 self.program.shown(slot_text(self.FIRST + self.THIRD))
                                 * self.ROUNDS)


class TakenKeyCases:
    """F10 is the focused application's while slot 3 is empty, and the program's from
    the moment the slot has text: at the load, after a paste-in, after typing."""

    TEXT = "三号尾巴 taken\r\n第二行"
    PASTED_IN = "粘贴入内的尾巴"

    def press_f10(self):
        """Presses F10: "target" when the target received it, "pasted" when a paste came
        without it, None when neither came within three ticks (a change of slot 3 that
        the program has not seen yet)."""
        before = self.run_.record()
        self.press("F10")

        def outcome():
            r = self.run_.record()
            if r["events"].count("F10") > before["events"].count("F10"):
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
        self.assertEqual(self.press_f10(), "pasted", "taken at the load")
        self.assertEqual(self.run_.record()["pastes"], [program.pasted(self.TEXT)])

        x.activate(run.main_window)
        self.click_control(run, TEXT3)
        x.key("ctrl+a", "Delete")
        x.activate(run.target_window)
        wait_until(lambda: self.press_f10() == "target", timeout=4 * PASTE_BOUND,
                   message="F10 reaches the target once slot 3 is empty")

        x.clipboard_write(self.PASTED_IN)
        x.activate(run.main_window)
        self.click_control(run, PASTE_IN3)
        x.activate(run.target_window)
        wait_until(lambda: self.press_f10() == "pasted", timeout=4 * PASTE_BOUND,
                   message="F10 pastes slot 3 again after the paste-in")
        record = self.run_.record()
        self.assertEqual(record["pastes"][-1], program.pasted(self.PASTED_IN))
        self.assertEqual(record["events"][-2:], ["Ctrl+V", "paste"])
        # A press made while the machine was slow may still be served after this one
        # (press_f10 gave up on it): its paste is right, an F10 in the target is not.
        seen_events, seen_pastes = len(record["events"]), len(record["pastes"])

        def only_pastes():
            r = self.run_.record()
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
        first, third = slot_text(self.FIRST), slot_text(self.THIRD)
        self.launch(tails={1: self.FIRST, 3: self.THIRD}, target_args=["--watch-clipboard"])
        for n in range(1, self.ROUNDS + 1):
            self.program.press_in_one_tick(self.x, "F8", "F10")
            record = self.wait_pastes(2 * n)
            self.assertEqual(record["pastes"][-2:], [first, third], f"round {n}")
        self.assertEqual(self.wait_pastes(2 * self.ROUNDS)["pastes"], [first, third] * self.ROUNDS)


class LongLineCases:
    """A slot holding a one-line text of a megabyte."""

    def test_a_megabyte_line_slows_neither_the_start_nor_the_keys(self):
        # The bounds are for a program that is not frozen, with room for a slow machine.
        run = self.launch(tails={1: LONG_LINE, 2: CHINESE},
                          main_bound=SPLASH_SECONDS + self.program.step_bound)
        self.press("F9")
        record = self.wait_pastes(1)
        self.assertEqual(record["pastes"], [slot_text(CHINESE)])
        self.assertEqual(self.close_main_window(run), 0)
        self.assertEqual(xsession.read_tail_file(run.app, 1), xsession.tail_file_bytes(LONG_LINE))
