#!/usr/bin/env python3
"""End-to-end tests of the Linux program: F8, F9, F10 pressed in another window paste
the slots' texts there.

Each test copies the program's folder with its tail files and options laid down, starts
the program, waits for its main window, starts tail-target (a text window that records
what it receives), gives the target the focus and presses keys with xdotool (XTest).

    linux_paste_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options. XSESSION_KEEP=1 keeps
each session's folder (logs, screenshots); a failed wait keeps it anyway.
"""

import argparse
import contextlib
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from xsession import WaitTimeout, holds_for, wait_until  # noqa: E402

MAIN_TITLE = "星鹿仔贴吧小尾巴        By:Brisvan"
TARGET_TITLE = "tail-target 接收窗口"
PROGRAM = "xinglu-tail"
KEYS = {1: "F8", 2: "F9", 3: "F10"}
TICK = 0.5  # the poller's interval, seconds
PASTE_BOUND = 5.0  # a paste is due at the next tick; this only bounds a failing wait

# The main window's client area and some of its controls, in twips (left, top, width,
# height), as its definition places them.
CLIENT_TWIPS = (7170, 8760)
TEXT1 = (240, 1800, 6735, 1695)
CHECK1 = (5040, 1440, 1815, 255)
HOMEPAGE_BUTTON = (3920, 8160, 1335, 495)  # "作者主页"

CONFIG = {"app": os.environ.get("TAIL_APP_DIR"), "target": os.environ.get("TAIL_TARGET")}


def slot_text(file_text):
    """The text a slot holds after loading a file written by tail_file_bytes: a tail
    file is the text followed by one CR LF, and loading takes that line end off."""
    return file_text


def as_shown(text):
    """What a Qt text editor shows for a pasted text: each line end is one break."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


class Run:
    """One started program with its own data folder and a focused target window."""

    def __init__(self, app, program, main_window, target, target_window, record_path):
        self.app = app
        self.program = program
        self.main_window = main_window
        self.target = target
        self.target_window = target_window
        self.record_path = record_path

    def record(self):
        """The target's record ({"text", "pastes", "events"}), None before its first write."""
        try:
            with open(self.record_path, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return None


class PasteTestCase(unittest.TestCase):
    """One X session per class; one program and one target per test."""

    trayer = False

    @classmethod
    def setUpClass(cls):
        for key, what in (("app", "program folder"), ("target", "tail-target")):
            if not CONFIG[key] or not os.path.exists(CONFIG[key]):
                raise FileNotFoundError(f"{what} not found: {CONFIG[key]!r} (see --{key})")
        program = os.path.join(CONFIG["app"], PROGRAM)
        if not os.access(program, os.X_OK):
            raise FileNotFoundError(f"the program is not built: {program}")
        cls.x = xsession.XSession.for_class(cls, trayer=cls.trayer)

    def launch(self, tails=None, options=None, raw_tails=None):
        x = self.x
        app = xsession.prepare_app(CONFIG["app"], x.tmp, tails, options, raw_tails)
        program = x.start([os.path.join(app, PROGRAM)], name=PROGRAM, cwd=x.path("home"))
        self.addCleanup(x.stop, program)
        main = x.wait_window(name=MAIN_TITLE, pid=program.pid, timeout=30, proc=program)

        record = os.path.join(app, "target-record.json")
        target = x.start([CONFIG["target"], TARGET_TITLE, record], name="tail-target")
        self.addCleanup(x.stop, target)
        target_window = x.wait_window(name=TARGET_TITLE, pid=target.pid, proc=target)
        x.activate(target_window)
        self.run_ = Run(app, program, main, target, target_window, record)
        return self.run_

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
        # Scale by the window's real width: the program converts twips at the screen's DPI.
        scale = self.x.geometry(run.main_window)[2] / CLIENT_TWIPS[0]
        left, top, width, height = rect
        self.x.click(round((left + width / 2) * scale), round((top + height / 2) * scale),
                     window=run.main_window)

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
        return (
            f"{message}\n  program {state}\n"
            f"  target record: {json.dumps(run.record(), ensure_ascii=False)}\n"
            f"  clipboard: {x.clipboard_read()!r}\n  screenshot: {shot}\n"
            f"  session folder kept: {folder}\n  program output:\n{x.log(run.program)}"
        )


# Texts as they stand in the tail files (each file: the text in GBK, then CR LF).
CHINESE = "星鹿仔的小尾巴：楼主好人，顶一个！"
MULTI_LINE = "第一行 first line\r\n第二行 second line\r\n\r\n第四行，前面空一行"
LONE_LF = "行内的换行\n保留 (a lone LF is part of its line)"
SLOT_FILES = {1: CHINESE, 2: MULTI_LINE, 3: LONE_LF}


class SlotPasteTest(PasteTestCase):
    def test_each_key_pastes_its_slot(self):
        # All three slots hold different texts, so a key that served the wrong slot shows.
        for slot, key in KEYS.items():
            with self.subTest(key=key), self.own_run():
                self.launch(tails=SLOT_FILES)
                expected = slot_text(SLOT_FILES[slot])
                self.x.key(key)
                record = self.wait_pastes(1)
                self.assertEqual(record["pastes"], [expected])
                self.assertEqual(record["text"], as_shown(expected))
                # The target got the key itself; no Ctrl+Enter with the option off.
                self.assertEqual(record["events"], [key, "Ctrl+V", "paste"])
                self.assertEqual(self.x.clipboard_read(), expected)
                # One tap pastes once: the press is not seen again at later ticks.
                holds_for(lambda: len(self.run_.record()["pastes"]) == 1, 3 * TICK,
                          message="a single tap pasted once")

    def test_held_key_pastes_at_every_tick(self):
        self.launch(tails={1: CHINESE})
        self.addCleanup(self.x.key_up, "F8")
        self.x.key_down("F8")
        record = self.wait_pastes(3, timeout=3 * TICK + PASTE_BOUND)
        self.x.key_up("F8")
        self.assertEqual(set(record["pastes"]), {slot_text(CHINESE)})
        self.assertEqual(record["events"][0], "F8")


class AutoReplyTest(PasteTestCase):
    def test_ctrl_enter_follows_the_paste_only_when_ticked(self):
        self.launch(tails={1: CHINESE, 2: MULTI_LINE}, options={1: 1, 2: 0, 3: 0})
        # Each press waits for its paste; the next press's F-key marks the end of the
        # previous tick, so a stray Ctrl+Enter would show up before it.
        for presses, key in enumerate(["F8", "F9", "F8"], start=1):
            self.x.key(key)
            self.wait_pastes(presses)
        record = self.wait_record(
            lambda r: r["events"].count("Ctrl+Return") >= 2, "second Ctrl+Return arrives"
        )
        self.assertEqual(
            record["events"],
            ["F8", "Ctrl+V", "paste", "Ctrl+Return",
             "F9", "Ctrl+V", "paste",
             "F8", "Ctrl+V", "paste", "Ctrl+Return"],
        )
        self.assertEqual(
            record["pastes"],
            [slot_text(CHINESE), slot_text(MULTI_LINE), slot_text(CHINESE)],
        )


class EmptySlotTest(PasteTestCase):
    def test_empty_slot_changes_nothing_and_keeps_the_clipboard(self):
        sentinel = "哨兵 sentinel"
        # Slot 1's file has no bytes, slot 2's only a line end (as a save leaves an empty
        # slot) and its option is ticked: neither may send anything.
        self.launch(tails={2: "", 3: sentinel}, options={2: 1})
        kept = "剪贴板原有内容 kept\r\n"
        owner = self.x.clipboard_write(kept)
        self.x.key("F8", "F9")
        self.wait_record(lambda r: r["events"] == ["F8", "F9"], "the target receives F8, F9")

        # Nothing announces a skipped slot: watch over three ticks that nothing happens.
        def unchanged():
            r = self.run_.record()
            return (r["events"] == ["F8", "F9"] and not r["pastes"] and r["text"] == ""
                    and owner.poll() is None and self.x.clipboard_read() == kept)

        holds_for(unchanged, 3 * TICK, message="empty slot left target and clipboard alone")
        # The program was polling all along: the next key pastes.
        self.x.key("F10")
        record = self.wait_pastes(1)
        self.assertEqual(record["events"], ["F8", "F9", "F10", "Ctrl+V", "paste"])
        self.assertEqual(record["pastes"], [slot_text(sentinel)])


class SameTickTest(PasteTestCase):
    FIRST = "一号尾巴 first"
    THIRD = "三号尾巴 third\r\n第二行"
    ROUNDS = 3  # the wait between two slots is a race if done wrong; give it chances

    def test_two_keys_in_one_tick_paste_both_in_order(self):
        cases = [
            ({}, []),
            ({1: 1, 3: 1}, ["Ctrl+Return"]),
        ]
        first, third = slot_text(self.FIRST), slot_text(self.THIRD)
        for options, after_paste in cases:
            with self.subTest(options=options), self.own_run():
                self.launch(tails={1: self.FIRST, 3: self.THIRD}, options=options)
                for n in range(1, self.ROUNDS + 1):
                    self.x.key("F8", "F10", delay_ms=2)
                    record = self.wait_pastes(2 * n)
                    self.assertEqual(record["pastes"][-2:], [first, third], f"round {n}")
                    self.assertEqual(self.x.clipboard_read(), third, f"round {n}")
                record = self.wait_record(
                    lambda r: len(r["events"]) >= self.ROUNDS * (6 + 2 * len(after_paste)),
                    "every key of the rounds arrives",
                )
                one_round = (["F8", "F10"]
                             + ["Ctrl+V", "paste"] + after_paste
                             + ["Ctrl+V", "paste"] + after_paste)
                self.assertEqual(record["events"], one_round * self.ROUNDS)
                self.assertEqual(record["text"], as_shown(first + third) * self.ROUNDS)


class EditTest(PasteTestCase):
    def test_an_edit_counts_at_the_next_press(self):
        run = self.launch(tails={1: CHINESE})
        self.x.activate(run.main_window)
        self.click_control(run, TEXT1)
        self.x.key("ctrl+a")
        self.x.type_text("typed line one")
        self.x.key("Return")
        self.x.type_text("line two")
        self.click_control(run, CHECK1)
        self.x.activate(run.target_window)
        self.x.key("F8")
        # Return typed in the text box is a CR LF line end in the slot's text.
        record = self.wait_record(lambda r: "Ctrl+Return" in r["events"],
                                  "the paste and Ctrl+Enter arrive")
        self.assertEqual(record["pastes"], ["typed line one\r\nline two"])
        self.assertEqual(record["events"], ["F8", "Ctrl+V", "paste", "Ctrl+Return"])


class MainWindowTest(PasteTestCase):
    def xprop(self, wid, prop):
        return self.x.run(["xprop", "-id", str(wid), prop]).stdout

    def test_fixed_border_centred_on_the_screen(self):
        run = self.launch()
        # What openbox allows the window, from its size hints and decoration hints.
        actions = self.xprop(run.main_window, "_NET_WM_ALLOWED_ACTIONS")
        for allowed in ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"):
            self.assertIn(allowed, actions)
        for refused in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                        "_NET_WM_ACTION_RESIZE"):
            self.assertNotIn(refused, actions)
        # The window with its frame is centred; allow the title bar's height.
        extents = self.xprop(run.main_window, "_NET_FRAME_EXTENTS").split("=")[1]
        left, right, top, bottom = (int(v) for v in extents.split(","))
        x, y, width, height = self.x.geometry(run.main_window)
        screen_w, screen_h = (int(v) for v in xsession.DEFAULT_SCREEN.split("x")[:2])
        centre_x = x - left + (left + width + right) / 2
        centre_y = y - top + (top + height + bottom) / 2
        self.assertLessEqual(abs(centre_x - screen_w / 2), 1)
        self.assertLessEqual(abs(centre_y - screen_h / 2), (top + bottom) / 2 + 1)

    def test_homepage_button_opens_a_web_address(self):
        run = self.launch()
        self.x.activate(run.main_window)
        self.click_control(run, HOMEPAGE_BUTTON)

        def opened():
            try:
                with open(self.x.xdg_open_log, encoding="utf-8") as f:
                    return f.read().splitlines()
            except FileNotFoundError:
                return None

        addresses = wait_until(opened, timeout=PASTE_BOUND, message="xdg-open is called")
        self.assertEqual(len(addresses), 1, addresses)
        self.assertRegex(addresses[0], r"^https?://[^\s]+$")


class CloseTest(PasteTestCase):
    def close_main_window(self, run):
        self.x.activate(run.main_window)
        self.x.key("alt+F4")  # openbox's close: the window gets WM_DELETE_WINDOW
        return self.x.wait_exit(run.program, timeout=10)

    def test_closing_the_main_window_ends_the_program(self):
        run = self.launch()
        self.assertEqual(self.close_main_window(run), 0, self.x.log(run.program))

    def test_closing_writes_the_slots_and_options_back(self):
        run = self.launch(tails={1: CHINESE, 2: MULTI_LINE}, options={1: 1, 2: 0, 3: 1})
        self.assertEqual(self.close_main_window(run), 0, self.x.log(run.program))
        # Each slot's text followed by CR LF: the files are as they were laid down, and
        # slot 3's file, laid down with no bytes, now holds the line end alone.
        for slot, text in ((1, CHINESE), (2, MULTI_LINE), (3, "")):
            with self.subTest(slot=slot):
                expected = xsession.tail_file_bytes(slot_text(text))
                self.assertEqual(xsession.read_tail_file(run.app, slot), expected)
        with open(os.path.join(run.app, "brisvan", "brisvan.ini"), "rb") as f:
            ini = f.read().decode("gbk").replace("\r\n", "\n").split("\n")
        self.assertIn("[peizhi]", ini)
        for line in ("Check1=1", "Check2=0", "Check3=1"):
            self.assertIn(line, ini)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--app", help="the program's folder (<build>/app)")
    parser.add_argument("--target", help="the tail-target program")
    args, rest = parser.parse_known_args()
    CONFIG["app"] = args.app or CONFIG["app"]
    CONFIG["target"] = args.target or CONFIG["target"]
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
