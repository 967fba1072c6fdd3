#!/usr/bin/env python3
"""End-to-end tests of the Linux program: F8, F9, F10 pressed in another window paste
the slots' texts there.

Each test copies the program's folder with its tail files and options laid down, starts
the program, waits for its main window, starts tail-target (a text window that records
what it receives), gives the target the focus and presses keys with xdotool (XTest).
The cases both programs share are in paste_cases.py; those of the Linux desktop alone
are here.

    linux_paste_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options. XSESSION_KEEP=1 keeps
each session's folder (logs, screenshots); a failed wait keeps it anyway.
"""

import ctypes
import os
import time

import paste_cases
import program_test
from app_defs import (APP_TITLE, MAIN_TITLE, OPTIONS_FILE, SLOT, TAIL_FILES, TICK, data_file, read,
                      read_tail_file, tail_file_bytes)
from paste_cases import LONG_LINE, MULTI_LINE
from program_base import CHINESE, PASTE_BOUND
from program_test import LinuxTestCase
from waits import WaitTimeout, holds_for, wait_until

PROGRAM = program_test.LINUX


class SlotPasteTest(paste_cases.SlotPasteCases, LinuxTestCase):
    def test_held_key_pastes_at_every_tick(self):
        # F10 held is grabbed by the program all along: each paste lets the grab go,
        # or the Ctrl+V would come back to the program instead of the target.
        for key, slot in (("F8", 1), ("F10", 3)):
            with self.subTest(key=key), self.own_run():
                run = self.launch(tails={slot: CHINESE})
                self.addCleanup(self.x.key_up, key)
                self.x.key_down(key)
                record = run.wait_pastes(3, timeout=3 * TICK + PASTE_BOUND)
                self.x.key_up(key)
                self.assertEqual(set(record["pastes"]), {CHINESE})
                first = paste_cases.received(key, "Ctrl+V", "paste")
                self.assertEqual(record["events"][:len(first)], first)


class AutoReplyTest(paste_cases.AutoReplyCases, LinuxTestCase):
    pass


class EmptySlotTest(paste_cases.EmptySlotCases, LinuxTestCase):
    pass


class SameTickTest(paste_cases.SameTickCases, LinuxTestCase):
    pass


class WatchingTargetTest(paste_cases.WatchingTargetCases, LinuxTestCase):
    pass


class ModifierTest(paste_cases.ModifierCases, LinuxTestCase):
    pass


class HeldUpTest(paste_cases.HeldUpCases, LinuxTestCase):
    pass


class LockModifier:
    """Binds a lock key to a modifier of the session's keyboard map and locks it on, as
    a keyboard whose ScrollLock is a modifier does with its light on; undone by undo()."""

    MOD3 = 5  # the modifier's index; its mask is 1 << 5

    def __init__(self, display, keysym):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XGetModifierMapping.restype = ctypes.c_void_p
        x.XGetModifierMapping.argtypes = [ctypes.c_void_p]
        for f in (x.XInsertModifiermapEntry, x.XDeleteModifiermapEntry):
            f.restype = ctypes.c_void_p
            f.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x.XSetModifierMapping.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XkbLockModifiers.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint,
                                       ctypes.c_uint]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x.XOpenDisplay(display.encode())
        self.code = x.XKeysymToKeycode(self.display, keysym)
        self._map(x.XInsertModifiermapEntry)
        self.lock()

    def _map(self, change):
        x = self.x
        keymap = change(x.XGetModifierMapping(self.display), self.code, self.MOD3)
        if x.XSetModifierMapping(self.display, keymap) != 0:
            raise RuntimeError("the modifier map was not changed")
        x.XSync(self.display, 0)

    def lock(self, on=True):
        mask = 1 << self.MOD3
        self.x.XkbLockModifiers(self.display, 0x100, mask, mask if on else 0)  # the core keyboard
        self.x.XSync(self.display, 0)

    def undo(self):
        self.lock(False)
        self._map(self.x.XDeleteModifiermapEntry)
        self.x.XCloseDisplay(self.display)


class TakenKeyTest(paste_cases.TakenKeyCases, LinuxTestCase):
    def test_f10_is_taken_under_a_lock_key_bound_after_the_start(self):
        # ScrollLock becomes a lock modifier after the program took F10: it takes F10
        # again under the new map, and gives back exactly what it took once slot 3 is
        # emptied, with the light still on.
        run = self.launch(tails={3: self.TEXT})
        self.assertEqual(self.press_f10(run), "pasted", "taken at the load")
        lock = LockModifier(self.x.display, 0xFF14)  # XK_Scroll_Lock
        self.addCleanup(lock.undo)

        def press_locked():
            lock.lock()  # again before each press, whatever the keys before did to it
            return self.press_f10(run)

        # The program takes the key anew once it has read the new map: from then on
        # every press is its own.
        wait_until(lambda: press_locked() == "pasted", timeout=4 * PASTE_BOUND,
                   message="F10 taken with ScrollLock on")
        self.assertEqual([press_locked() for _ in range(3)], ["pasted"] * 3)
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[3].text)
        self.x.key("ctrl+a", "Delete")
        self.x.activate(run.target_window)
        wait_until(lambda: press_locked() == "target", timeout=4 * PASTE_BOUND,
                   message="F10 reaches the target with ScrollLock on once slot 3 is empty")

    def test_f10_grabbed_by_another_program_is_watched_and_noted_once(self):
        grabber = self.x.start([os.path.join(os.path.dirname(self.program.target),
                                             "key-grabber"), "F10"], name="key-grabber")
        self.addCleanup(self.x.stop, grabber)
        wait_until(lambda: self.x.alive(grabber) and "holding" in self.x.log(grabber),
                   message="key-grabber holds F10")
        run = self.launch(tails={3: CHINESE})
        # The grabber gets the key; the program sees it all the same and pastes.
        self.press("F10")
        self.assertEqual(run.wait_pastes(1)["pastes"], [CHINESE])
        self.assertEqual(run.record()["events"], ["Ctrl+V", "paste"])
        self.assertIn("F10 pressed", self.x.log(grabber))
        notes = [line for line in self.x.log(run.proc).splitlines() if "F10 cannot" in line]
        self.assertEqual(len(notes), 1, self.x.log(run.proc))


class LongLineTest(paste_cases.LongLineCases, LinuxTestCase):
    pass


class PasteInFromOtherProgramsTest(LinuxTestCase):
    """"粘贴入内" reads another program's clipboard without waiting for it: the answers
    come in as X events, a large text in pieces (INCR), and the keys keep working
    meanwhile."""

    MARKER = "slot 2 marker"
    BIG = "".join(f"第{i:06d}行 line\n" for i in range(20_000))  # 360 KB
    PIECE = 64 * 1024

    def serve(self, offer, target):
        """Another program owns the clipboard with `offer` as `target` alone, sending
        anything over PIECE bytes in pieces; returns that process."""
        path = self.x.path(f"offer-{time.monotonic_ns()}")
        with open(path, "wb") as f:
            f.write(offer.encode("utf-8") if isinstance(offer, str) else offer)
        holder = self.x.start([os.path.join(os.path.dirname(self.program.target),
                                            "clipboard-holder"),
                               "--serve", path, target, str(self.PIECE)], name="clipboard-server")
        self.addCleanup(self.x.stop, holder)
        wait_until(lambda: self.x.alive(holder) and "holding" in self.x.log(holder).splitlines(),
                   message="clipboard-holder owns the clipboard")
        return holder

    def slot1_now(self):
        """What F8 puts on the clipboard: slot 1's text, "" when the slot is empty (F9
        puts slot 2's marker there first)."""
        self.press("F9")
        wait_until(lambda: self.x.clipboard_read() == self.MARKER, timeout=PASTE_BOUND,
                   message="F9 puts slot 2's marker on the clipboard")
        self.press("F8")
        try:
            return wait_until(lambda: (t := self.x.clipboard_read()) != self.MARKER and t,
                              timeout=3 * TICK)
        except WaitTimeout:
            return ""

    def test_paste_in_takes_each_kind_of_offer(self):
        # (case, what the owner offers, as which target, its last answer to the
        # program, slot 1's text after the paste-in)
        cases = [
            ("lines ended by LF", "第一行\n第二行\n", "UTF8_STRING", "UTF8_STRING",
             "第一行\r\n第二行\r\n"),
            ("Latin-1 STRING alone", "résumé über à".encode("latin-1"), "STRING", "STRING",
             "résumé über à"),
            ("a picture alone", b"\x89PNG\r\n\x1a\n", "image/png", "TARGETS", ""),
            ("360 KB in pieces", self.BIG, "UTF8_STRING", "UTF8_STRING",
             self.BIG.replace("\n", "\r\n")),
        ]
        for name, offer, target, last_answer, expected in cases:
            with self.subTest(name), self.own_run():
                run = self.launch(tails={1: "旧的尾巴", 2: self.MARKER})
                holder = self.serve(offer, target)
                self.x.activate(run.main_window)
                self.click_control(run, SLOT[1].paste)
                wait_until(lambda: f"served {last_answer}" in self.x.log(holder).splitlines(),
                           timeout=self.program.step_bound, message="the owner has answered")
                self.x.activate(run.target_window)
                wait_until(lambda: self.slot1_now() == self.program.on_x_clipboard(expected),
                           timeout=3 * PASTE_BOUND, message=f"slot 1 holds the text ({name})")
                # The slot holds exactly that text: its file after the close.
                self.assertEqual(self.close_main_window(run), 0)
                self.assertEqual(read(data_file(run.app, TAIL_FILES[0])),
                                 tail_file_bytes(expected))

    def take_in_long_line(self):
        run = self.launch(tails={1: "旧的尾巴", 2: self.MARKER})
        holder = self.serve(LONG_LINE, "UTF8_STRING")
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].paste)
        wait_until(lambda: "served UTF8_STRING" in self.x.log(holder).splitlines(),
                   timeout=self.program.step_bound, message="the owner has answered")
        return run

    def test_a_key_right_after_a_megabyte_line_comes_in_pastes_at_its_tick(self):
        run = self.take_in_long_line()
        self.x.activate(run.target_window)
        self.press("F9")
        # Due at the next tick; a few ticks make room for a slow machine, not a frozen one.
        record = run.wait_pastes(1, timeout=4 * TICK)
        self.assertEqual(record["pastes"], [self.MARKER])
        self.assertEqual(self.close_main_window(run), 0)
        self.assertEqual(read(data_file(run.app, TAIL_FILES[0])),
                         tail_file_bytes(LONG_LINE))

    def test_the_session_ending_right_after_a_megabyte_line_comes_in_saves_it(self):
        run = self.take_in_long_line()
        self.program.end_session(self.x, run.proc)
        self.assertEqual(self.x.wait_exit(run.proc, timeout=self.program.step_bound), 0,
                         self.x.log(run.proc))
        self.assertEqual(read(data_file(run.app, TAIL_FILES[0])),
                         tail_file_bytes(LONG_LINE))

    def test_keys_paste_while_paste_in_waits_for_an_owner_that_never_answers(self):
        run = self.launch(tails={1: "一号尾巴", 2: "二号尾巴"})
        holder = self.program.hold_clipboard(self.x, run.app)
        self.addCleanup(self.x.stop, holder)
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].paste)
        self.program.wait_clipboard_asked(self.x, run.proc, holder)
        self.x.activate(run.target_window)
        self.press("F9")
        # Well within the 5 s the program gives the owner: nothing waits for it.
        record = run.wait_pastes(1, timeout=4 * TICK)
        self.assertEqual(record["pastes"], ["二号尾巴"])
        # Given up, the read leaves slot 1 as it was.
        self.press("F8")
        record = run.wait_pastes(2, timeout=6 * TICK + 5.0)
        self.assertEqual(record["pastes"], ["二号尾巴", "一号尾巴"])


class EditTest(LinuxTestCase):
    def test_an_edit_counts_at_the_next_press(self):
        run = self.launch(tails={1: CHINESE})
        self.x.activate(run.main_window)
        self.click_control(run, SLOT[1].text)
        self.x.key("ctrl+a")
        self.x.type_text("typed line one")
        self.x.key("Return")
        self.x.type_text("line two")
        self.click_control(run, SLOT[1].check)
        self.x.activate(run.target_window)
        self.x.key("F8")
        # Return typed in the text box is a CR LF line end in the slot's text.
        record = run.wait_record(lambda r: "Ctrl+Return" in r["events"],
                                  "the paste and Ctrl+Enter arrive")
        self.assertEqual(record["pastes"], [PROGRAM.pasted("typed line one\r\nline two")])
        self.assertEqual(record["events"], ["F8", "Ctrl+V", "paste", "Ctrl+Return"])


class MainWindowTest(LinuxTestCase):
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
        # The window with its frame is centred, once openbox has framed it.
        self.x.wait_centred(run.main_window, timeout=self.program.step_bound)

    def test_homepage_button_opens_a_web_address(self):
        run = self.launch()
        self.x.activate(run.main_window)
        self.click_control(run, "Command1")  # "作者主页"

        def opened():
            try:
                with open(self.x.xdg_open_log, encoding="utf-8") as f:
                    return f.read().splitlines()
            except FileNotFoundError:
                return None

        addresses = wait_until(opened, timeout=PASTE_BOUND, message="xdg-open is called")
        self.assertEqual(len(addresses), 1, addresses)
        self.assertRegex(addresses[0], r"^https?://[^\s]+$")


class CloseTest(LinuxTestCase):
    def test_closing_the_main_window_ends_the_program(self):
        run = self.launch()
        self.assertEqual(self.close_main_window(run), 0, self.x.log(run.proc))

    def test_closing_writes_the_slots_and_options_back(self):
        run = self.launch(tails={1: CHINESE, 2: MULTI_LINE}, options={1: 1, 2: 0, 3: 1})
        self.assertEqual(self.close_main_window(run), 0, self.x.log(run.proc))
        # Each slot's text followed by CR LF: the files are as they were laid down, and
        # slot 3's file, laid down with no bytes, now holds the line end alone.
        for slot, text in ((1, CHINESE), (2, MULTI_LINE), (3, "")):
            with self.subTest(slot=slot):
                expected = tail_file_bytes(text)
                self.assertEqual(read_tail_file(run.app, slot), expected)
        with open(data_file(run.app, OPTIONS_FILE), "rb") as f:
            ini = f.read().decode("gbk").replace("\r\n", "\n").split("\n")
        self.assertIn("[peizhi]", ini)
        for line in ("Check1=1", "Check2=0", "Check3=1"):
            self.assertIn(line, ini)


class WaylandNoticeTest(LinuxTestCase):
    NOTE = "the desktop portals offer no global shortcuts or remote desktop"

    def test_a_wayland_session_without_portals_is_told_once_and_keys_still_paste(self):
        # Seen from the program, a Wayland session is WAYLAND_DISPLAY beside an
        # XWayland DISPLAY; this one has no desktop portals (no session bus offers
        # them), so the keys work in X windows only: the user is told at the first
        # start and not again. Under plain X11 nothing is said.
        for wayland, told in (({"WAYLAND_DISPLAY": "wayland-0"}, True),
                              ({"WAYLAND_DISPLAY": "wayland-0"}, False), ({}, False)):
            with self.subTest(wayland=bool(wayland), told=told), self.own_run():
                x = self.x
                app = self.program.prepare_app(x, tails={1: CHINESE})
                proc = x.start([os.path.join(app, self.program.executable)],
                               name=f"xinglu-tail-wayland-{bool(wayland)}-{told}",
                               env=wayland, cwd=x.path("home"))
                self.addCleanup(x.stop, proc)
                self.program.wait_window(x, MAIN_TITLE, proc)
                if wayland:
                    wait_until(lambda: self.NOTE in x.log(proc), message="the portals are asked for")
                if told:
                    notice = self.program.wait_window(x, APP_TITLE, proc)
                    x.activate(notice)
                    x.key("Return")
                    wait_until(lambda: not self.program.find_windows(x, APP_TITLE, proc),
                               message="the notice closes with its OK button")
                else:
                    holds_for(lambda: not self.program.find_windows(x, APP_TITLE, proc), 1.0,
                              message="nothing is said")
                target = self.program.start_target(x, app)
                self.addCleanup(x.stop, target.proc)
                self.program.press(x, "F8")
                wait_until(lambda: (r := target.record()) and r["pastes"],
                           timeout=PASTE_BOUND, message="F8 pastes")
                self.assertEqual(target.record()["pastes"], [CHINESE])


if __name__ == "__main__":
    program_test.main(PROGRAM)
