#!/usr/bin/env python3
"""End-to-end tests of the Windows program under Wine: F8, F9, F10 pressed in another
Wine window paste the slots' texts there.

Each test copies the program's folder with its tail files and options laid down, starts
xinglu-tail.exe under Wine, waits for its main window, starts win32_target.exe (an edit
box that records what it receives), gives the target the focus and presses keys with
xdotool. Wine only sees keys while one of its windows has the X focus, hence a Wine
target. Keys are pressed at least 0.6 s apart (Wine repeats a key held longer).

    wine_paste_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options. XSESSION_KEEP=1
keeps each session's folder (logs, screenshots); a failed wait keeps it anyway.
"""

import argparse
import contextlib
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winesession  # noqa: E402
import xsession  # noqa: E402
from linux_paste_test import (  # noqa: E402  the same texts and file rules as on Linux
    CHINESE, KEYS, LONE_LF, MAIN_TITLE, MULTI_LINE, PASTE_BOUND, TICK, slot_text)
from xsession import WaitTimeout, holds_for, wait_until  # noqa: E402

PROGRAM = "xinglu-tail.exe"
TARGET_TITLE = "win32_target 接收窗口"
KEY_GAP = 0.6  # seconds between two key presses
START_BOUND = 60.0  # Wine's first start of a program in a new prefix can be slow

CONFIG = {"app": os.environ.get("TAIL_WIN_APP_DIR"), "target": os.environ.get("TAIL_WIN_TARGET")}


def on_x_clipboard(text):
    """The text as X clients read it from Wine's clipboard: Wine gives CR LF as LF."""
    return text.replace("\r\n", "\n")


class Run:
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


class WinePasteTestCase(unittest.TestCase):
    """One X session and Wine prefix per class; one program and one target per test."""

    dpi = None  # the session's DPI; Wine's 96 when None

    @classmethod
    def setUpClass(cls):
        for key, what in (("app", "program folder"), ("target", "win32_target.exe")):
            if not CONFIG[key] or not os.path.exists(CONFIG[key]):
                raise FileNotFoundError(f"{what} not found: {CONFIG[key]!r} (see --{key})")
        if not os.path.isfile(os.path.join(CONFIG["app"], PROGRAM)):
            raise FileNotFoundError(f"the program is not built: {CONFIG['app']}/{PROGRAM}")
        cls.w = winesession.WineSession.for_class(cls, dpi=cls.dpi)

    def launch(self, tails=None, options=None, poll_keys=False):
        w = self.w
        app = xsession.prepare_app(CONFIG["app"], w.tmp, tails, options)
        program = w.start_exe(os.path.join(app, PROGRAM), name="xinglu-tail", cwd=app)
        self.addCleanup(w.stop, program)
        main = w.wait_window(name=MAIN_TITLE, timeout=START_BOUND, proc=program)

        record = os.path.join(app, "target-record.json")
        args = [TARGET_TITLE, winesession.windows_path(record)]
        target = w.start_exe(CONFIG["target"], args + (["--poll-keys"] if poll_keys else []),
                             name="win32_target")
        self.addCleanup(w.stop, target)
        target_window = w.wait_window(name=TARGET_TITLE, timeout=START_BOUND, proc=target)
        w.activate(target_window)
        self.last_key = float("-inf")
        self.run_ = Run(app, program, main, target, target_window, record)
        wait_until(self.run_.record, message="the target writes its first record")
        return self.run_

    def press(self, *keys, delay_ms=12):
        """Presses keys with xdotool, no sooner than KEY_GAP after the previous press."""
        left = self.last_key + KEY_GAP - time.monotonic()
        if left > 0:
            time.sleep(left)
        self.w.key(*keys, delay_ms=delay_ms)
        self.last_key = time.monotonic()

    @contextlib.contextmanager
    def own_run(self):
        """Ends this case's processes when the block ends, also when it fails."""
        try:
            yield
        finally:
            self.doCleanups()

    def wait_record(self, predicate, what, timeout=PASTE_BOUND):
        run = self.run_
        try:
            return wait_until(lambda: (r := run.record()) is not None and predicate(r) and r,
                              timeout=timeout, message=what)
        except WaitTimeout as e:
            raise AssertionError(self.diagnose(str(e))) from None

    def wait_pastes(self, count, timeout=PASTE_BOUND):
        return self.wait_record(lambda r: len(r["pastes"]) >= count,
                                f"{count} paste(s) arrive", timeout)

    def diagnose(self, message):
        w, run = self.w, self.run_
        shot = w.screenshot()
        folder = w.preserve()
        return (f"{message}\n  target record: {json.dumps(run.record(), ensure_ascii=False)}\n"
                f"  clipboard: {w.clipboard_read()!r}\n  screenshot: {shot}\n"
                f"  session folder kept: {folder}\n  program output:\n{w.log(run.program)}")


SLOT_FILES = {1: CHINESE, 2: MULTI_LINE, 3: LONE_LF}


class SlotPasteTest(WinePasteTestCase):
    def test_each_key_pastes_its_slot(self):
        for slot, key in KEYS.items():
            with self.subTest(key=key), self.own_run():
                self.launch(tails=SLOT_FILES)
                expected = slot_text(SLOT_FILES[slot])
                self.press(key)
                record = self.wait_pastes(1)
                self.assertEqual(record["pastes"], [expected])
                self.assertEqual(record["text"], expected)  # an edit box keeps CR LF
                # The target got the key itself; no Ctrl+Enter with the option off.
                self.assertEqual(record["events"], [key, "Ctrl+V", "paste"])
                self.assertEqual(self.w.clipboard_read(), on_x_clipboard(expected))
                # Clipboard history and clipboard managers are asked to leave it alone.
                for name in ("ExcludeClipboardContentFromMonitorProcessing",
                             "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"):
                    self.assertIn(name, record["formats"])
                holds_for(lambda: len(self.run_.record()["pastes"]) == 1, 3 * TICK,
                          message="a single tap pasted once")


class KeyPollingNeighbourTest(WinePasteTestCase):
    def test_taps_are_seen_while_another_program_polls_the_keys(self):
        # The target asks GetAsyncKeyState every 10 ms and so takes the "pressed since"
        # bit of every tap first; the program still sees each tap.
        self.launch(tails={1: CHINESE, 3: MULTI_LINE}, poll_keys=True)
        for presses, key in enumerate(["F8", "F10", "F8"], start=1):
            self.press(key)
            self.wait_pastes(presses)
        self.assertEqual(self.run_.record()["pastes"],
                         [slot_text(CHINESE), slot_text(MULTI_LINE), slot_text(CHINESE)])


class AutoReplyTest(WinePasteTestCase):
    def test_ctrl_enter_follows_the_paste_only_when_ticked(self):
        self.launch(tails={1: CHINESE, 2: MULTI_LINE, 3: LONE_LF}, options={1: 1, 2: 0, 3: 1})
        for presses, key in enumerate(["F8", "F9", "F10"], start=1):
            self.press(key)
            self.wait_pastes(presses)
        record = self.wait_record(lambda r: r["events"].count("Ctrl+Return") >= 2,
                                  "second Ctrl+Return arrives")
        self.assertEqual(record["events"],
                         ["F8", "Ctrl+V", "paste", "Ctrl+Return",
                          "F9", "Ctrl+V", "paste",
                          "F10", "Ctrl+V", "paste", "Ctrl+Return"])
        self.assertEqual(record["pastes"],
                         [slot_text(CHINESE), slot_text(MULTI_LINE), slot_text(LONE_LF)])


class EmptySlotTest(WinePasteTestCase):
    def test_empty_slot_changes_nothing_and_keeps_the_clipboard(self):
        sentinel = "哨兵 sentinel"
        self.launch(tails={3: sentinel}, options={2: 1})
        kept = "剪贴板原有内容 kept\n"
        owner = self.w.clipboard_write(kept)
        self.press("F9")
        self.wait_record(lambda r: r["events"] == ["F9"], "the target receives F9")

        def unchanged():
            r = self.run_.record()
            return (r["events"] == ["F9"] and not r["pastes"] and r["text"] == ""
                    and owner.poll() is None and self.w.clipboard_read() == kept)

        holds_for(unchanged, 3 * TICK, message="empty slot left target and clipboard alone")
        self.press("F10")
        record = self.wait_pastes(1)
        self.assertEqual(record["events"], ["F9", "F10", "Ctrl+V", "paste"])
        self.assertEqual(record["pastes"], [slot_text(sentinel)])


class SameTickTest(WinePasteTestCase):
    FIRST = "一号尾巴 first"
    THIRD = "三号尾巴 third\r\n第二行"
    ROUNDS = 3  # a wrong wait between the two slots is a race: give it chances

    def test_two_keys_in_one_tick_paste_both_in_order(self):
        first, third = slot_text(self.FIRST), slot_text(self.THIRD)
        for options, after_paste in (({}, []), ({1: 1, 3: 1}, ["Ctrl+Return"])):
            with self.subTest(options=options), self.own_run():
                self.launch(tails={1: self.FIRST, 3: self.THIRD}, options=options)
                for n in range(1, self.ROUNDS + 1):
                    # A chord: both keys go down before either comes up, so no tick
                    # can fall between them.
                    self.press("F8+F10")
                    record = self.wait_pastes(2 * n)
                    self.assertEqual(record["pastes"][-2:], [first, third], f"round {n}")
                    self.assertEqual(self.w.clipboard_read(), on_x_clipboard(third),
                                     f"round {n}")
                per_round = 6 + 2 * len(after_paste)
                record = self.wait_record(lambda r: len(r["events"]) >= self.ROUNDS * per_round,
                                          "every key of the rounds arrives")
                one_round = (["F8", "F10"] + ["Ctrl+V", "paste"] + after_paste
                             + ["Ctrl+V", "paste"] + after_paste)
                self.assertEqual(record["events"], one_round * self.ROUNDS)
                self.assertEqual(record["text"], (first + third) * self.ROUNDS)


class CloseTest(WinePasteTestCase):
    def test_closing_ends_the_program_and_leaves_the_text_on_the_clipboard(self):
        run = self.launch(tails={2: MULTI_LINE})
        self.press("F9")
        self.wait_pastes(1)
        self.w.activate(run.main_window)
        self.w.key("alt+F4")  # openbox's close: Wine turns it into WM_CLOSE
        self.assertEqual(self.w.wait_exit(run.program, timeout=15), 0, self.w.log(run.program))
        # Rendered at the exit, the text outlives the program.
        self.assertEqual(self.w.clipboard_read(), on_x_clipboard(slot_text(MULTI_LINE)))


class MainWindowTest(WinePasteTestCase):
    HOMEPAGE = "https://brisvan.example.com/"

    def test_client_area_is_the_definition_at_96_dpi_and_centred(self):
        run = self.launch()
        x, y, width, height = self.w.geometry(run.main_window)
        # 7170 x 8760 twips at 15 twips to the pixel.
        self.assertEqual((width, height), (478, 584))
        screen_w, screen_h = (int(v) for v in xsession.DEFAULT_SCREEN.split("x")[:2])
        # Centred on the work area; the frame openbox adds may shift it a little.
        self.assertLess(abs(x + width / 2 - screen_w / 2), 20)
        self.assertLess(abs(y + height / 2 - screen_h / 2), 40)
        hints = self.w.run(["xprop", "-id", str(run.main_window), "WM_NORMAL_HINTS"]).stdout
        self.assertIn("minimum size: 478 by 584", hints, "not resizable")
        self.assertIn("maximum size: 478 by 584", hints, "not resizable")

    def test_focus_starts_on_the_homepage_button_and_tab_follows_the_tab_order(self):
        run = self.launch()
        w = self.w
        w.activate(run.main_window)
        w.key("space")  # the focused button at first show: 作者主页

        def opened():
            try:
                with open(w.xdg_open_log) as f:
                    return f.read().split()
            except FileNotFoundError:
                return []

        wait_until(lambda: opened() == [self.HOMEPAGE], timeout=15,
                   message="the homepage address reaches xdg-open")
        # Command2, Command4, Picture1, Command7, Command5, then Text1.
        w.key(*["Tab"] * 6)
        w.xdotool("type", "--delay", "20", "typed into Text1")
        # Back to Command1 and press it again: once the address arrives a second time,
        # the program has taken every typed key.
        w.key(*["shift+Tab"] * 6, "space")
        wait_until(lambda: opened() == [self.HOMEPAGE] * 2, timeout=15,
                   message="shift+Tab walks back to the homepage button")
        w.activate(run.target_window)
        self.press("F8")
        record = self.wait_pastes(1)
        self.assertEqual(record["pastes"], ["typed into Text1"])


class HighDpiTest(WinePasteTestCase):
    dpi = 144

    def test_twips_are_converted_at_the_screen_dpi(self):
        run = self.launch(tails={1: CHINESE})
        _, _, width, height = self.w.geometry(run.main_window)
        self.assertEqual((width, height), (717, 876))  # 7170 x 8760 twips at 10 to the pixel
        self.w.screenshot(self.w.path("logs", "form1-144dpi.png"))
        self.press("F8")
        self.assertEqual(self.wait_pastes(1)["pastes"], [slot_text(CHINESE)])


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--app", help="the Windows program's folder (<win-build>/app)")
    parser.add_argument("--target", help="win32_target.exe")
    args, rest = parser.parse_known_args()
    CONFIG["app"] = args.app or CONFIG["app"]
    CONFIG["target"] = args.target or CONFIG["target"]
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
