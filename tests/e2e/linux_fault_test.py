#!/usr/bin/env python3
"""End-to-end fault tests of the Linux program; the cases are in fault_cases.py, shared
with Wine. Linux alone adds the end of the X server while the tray menu is open.

    linux_fault_test.py --app <build>/app --target <build>/tests/targets/tail-target [-v]

TAIL_APP_DIR and TAIL_TARGET may stand in for the two options; TAIL_TEST_SEED repeats
the random presses and kill moments. The save loop is save_loop, built under
<build>/app-probes (--save-loop, or TAIL_SAVE_LOOP).
"""

import argparse
import os
import subprocess
import sys

import fault_cases
import program_test
import x_session
from app_defs import HELP_TITLE, SLOT, TAIL_FILE_LIMIT
from program_test import LinuxTestCase
from waits import WaitTimeout, wait_until

PROGRAM = program_test.LINUX
SAVE_LOOP = os.environ.get("TAIL_SAVE_LOOP")


class HeldClipboardTest(fault_cases.HeldClipboardCases, LinuxTestCase):
    pass


class OddDataFileTest(fault_cases.OddDataFileCases, LinuxTestCase):
    pass


class RandomPressTest(fault_cases.RandomPressCases, LinuxTestCase):
    pass


class DiskFullTest(fault_cases.DiskFullCases, LinuxTestCase):
    pass


class KilledWhileSavingTest(fault_cases.KilledWhileSavingCases, LinuxTestCase):
    def setUp(self):
        if not SAVE_LOOP or not os.path.exists(SAVE_LOOP):
            self.skipTest(f"save_loop is not built: {SAVE_LOOP!r} (see --save-loop)")

    def start_save_loop(self, app, first, last):
        return subprocess.Popen([SAVE_LOOP, app, str(first), str(last)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def clipboard_lines(word, count):
    """A multi-line text as X programs offer it, LF after each line."""
    return "".join(f"{word}的剪贴板 {i:06d} line of the {word} text\n" for i in range(count))


def as_slot_text(offer):
    """A slot's text after a paste-in of `offer`: CR LF line ends."""
    return offer.replace("\n", "\r\n")


class IncrReadCase(fault_cases.PasteInSteps):
    """What the incr-owner tests share: slots 1 and 2 are read, slot 3 holds a marker."""

    OLD = {1: "一号旧尾巴", 2: "二号旧尾巴", 3: "三号 marker"}

    def offer(self, run, text, piece=4096, pace_ms=0):
        owner = self.program.offer_clipboard(self.x, run.app, text, piece, pace_ms)
        self.addCleanup(self.x.stop, owner.proc)
        return owner

    def settle(self, run, owner, timeout=None):
        """Returns once the program has handled what came before: slot 3's key has put
        its marker on the clipboard, a tick after the last answer arrived."""
        timeout = timeout or self.program.step_bound
        lost = owner.lines("lost")
        self.x.activate(run.target_window)

        # A press made while the program is still busy with a huge text is dropped at
        # the late tick that follows (it is never pasted late): press again until one
        # comes in on time.
        def taken():
            if owner.lines("lost") > lost:
                return True
            self.press("F10")
            return False

        wait_until(taken, timeout=timeout, interval=1.0, message="F10 takes the clipboard")
        wait_until(lambda: self.x.clipboard_read() == self.OLD[3], timeout=timeout,
                   message="F10 puts slot 3's marker on the clipboard")


class AbandonedIncrReadTest(IncrReadCase, LinuxTestCase):
    """A paste-in's read given up in the middle of a text in pieces (INCR) leaves no
    piece behind for a later read, whatever gave it up; the owner hears of it at once.
    Each slot ends with the owner's text of the moment exactly, or as it was."""

    OLD_OFFER = clipboard_lines("旧", 10_000)  # 330 KB: 80 pieces of 4 KB
    NEW_OFFER = clipboard_lines("新", 9_000)
    # More characters than a tail file holds bytes (short lines, 68 MB).
    HUGE_OFFER = "".join(f"{i:08d} " + "x" * 100 + "\n" for i in range(630_000))
    HUGE_BOUND = 60.0  # seconds for a read of HUGE_OFFER on a busy machine
    SLOW = 40  # ms before each piece: a read of OLD_OFFER takes over 3 s

    CAUSES = ("a new read", "the size cap", "the give-up timer", "the main window's close")

    def test_a_read_given_up_midway_never_leaves_pieces_for_a_later_read(self):
        for cause in self.CAUSES:
            for changed in (False, True):
                with self.subTest(cause=cause, changed=changed), self.own_run():
                    run = self.launch(tails=self.OLD)
                    with run.diagnosed():
                        self.give_up_then_read(run, cause, changed)

    def give_up_then_read(self, run, cause, changed):
        x = self.x
        first = self.HUGE_OFFER if cause == "the size cap" else self.OLD_OFFER
        if cause == "the size cap":
            owner = self.offer(run, first, piece=1024 * 1024)
        elif cause == "the give-up timer":
            owner = self.offer(run, first, pace_ms=7000)  # the first piece after the 5 s
        else:
            owner = self.offer(run, first, pace_ms=self.SLOW)
        if cause == "the main window's close":
            # The help window keeps the program running after the main window's close.
            self.x.activate(run.main_window)
            self.click_control(run, "Command4")
            helpw = self.program.wait_window(x, HELP_TITLE, run.proc)

        self.click_paste_in(run, 1)  # the read given up
        if cause == "the size cap":
            self.dismiss_message_box(run, timeout=self.HUGE_BOUND)
        else:
            owner.wait_lines("incr", 1, message="slot 1's read has begun in pieces")
        if cause in ("a new read", "the main window's close"):
            owner.wait_lines("piece 4096", 2, message="pieces have come for slot 1")
        told = True
        if cause == "the give-up timer":
            try:
                owner.wait_lines("abandoned", 1, timeout=self.program.step_bound)
            except WaitTimeout:
                told = False  # given up all the same by now: the reads below go on
        current = self.NEW_OFFER if changed else first
        if changed:
            owner.change(current)
        if cause in ("the size cap", "the give-up timer"):
            owner.pace(0)  # the first read is over

        if cause == "the main window's close":
            self.program.close_window(x, run.main_window)
            owner.wait_lines("abandoned", 1, timeout=self.program.step_bound,
                             message="the owner hears at once that the read is over")
            self.assertIsNone(run.proc.poll(), "the help window keeps the program running")
            self.program.close_window(x, helpw)
            self.assertEqual(x.wait_exit(run.proc, timeout=self.program.step_bound), 0,
                             x.log(run.proc))
            self.assert_files(run, self.OLD)
            return

        # Two more reads: slot 1 again (a new read, which gives up the first one if it
        # is still under way), then slot 2.
        expected = dict(self.OLD)
        for slot in (1, 2):
            served = owner.lines("served UTF8_STRING")
            self.click_paste_in(run, slot)
            owner.pace(0)  # a new read has given the first one up
            if current is self.HUGE_OFFER:
                self.dismiss_message_box(run, timeout=self.HUGE_BOUND)
            else:
                expected[slot] = as_slot_text(current)
                try:
                    owner.wait_lines("served UTF8_STRING", served + 1)
                except WaitTimeout:
                    pass  # the file shows what the slot took instead
        self.settle(run, owner)
        self.assertEqual(self.close_main_window(run), 0, x.log(run.proc))
        self.assert_files(run, expected)
        self.assertTrue(told, "the owner hears at once that the read is given up")


class SideBySidePasteInTest(IncrReadCase, LinuxTestCase):
    """Each slot's paste-in is its own: a click on another slot's button leaves a read
    going, and a text that comes in after the user changed the slot leaves the slot as
    the user left it."""

    TYPED = "typed while the text was coming"

    def test_reads_go_side_by_side_and_a_late_text_never_replaces_typing(self):
        run = self.launch(tails=self.OLD)
        offer = clipboard_lines("剪贴板", 10_000)
        owner = self.offer(run, offer, pace_ms=60)  # a read takes some 5 s
        self.click_paste_in(run, 1)
        self.click_paste_in(run, 2)
        owner.wait_lines("incr", 2, message="both reads are under way")
        self.click_control(run, SLOT[2].text)
        self.x.key("ctrl+a")
        self.x.type_text(self.TYPED)
        self.assertEqual(owner.lines("served UTF8_STRING"), 0, "typed before the text came")
        owner.pace(0)
        try:
            owner.wait_lines("served UTF8_STRING", 2)
        except WaitTimeout:
            pass  # the files show what the slots took
        self.settle(run, owner)
        self.assertEqual(self.close_main_window(run), 0, self.x.log(run.proc))
        self.assert_files(run, {1: as_slot_text(offer), 2: self.TYPED, 3: self.OLD[3]})


class HugePasteInTest(fault_cases.HugePasteInCases, IncrReadCase, LinuxTestCase):
    LIMIT = TAIL_FILE_LIMIT
    # X programs end lines with LF alone, which the slot's text ends with CR LF.
    LF_LINES = fault_cases.repeated_lines("a line of text\n", LIMIT - 100)
    # 3 bytes a character in UTF-8, 2 in GBK, as the file holds it.
    CHINESE = fault_cases.repeated_lines("一行中文的小尾巴，星鹿仔贴吧小尾巴。" * 3 + "\n",
                                         LIMIT + 1024 * 1024)
    HUGE_OFFERS = [
        ("lines ended by LF alone, over the limit once they end with CR LF", LF_LINES, None),
        ("Chinese over the limit in UTF-8, within it in GBK", CHINESE, as_slot_text(CHINESE)),
    ]

    def wait_taken(self, run, owner):
        owner.wait_lines("served UTF8_STRING", 1, timeout=self.HUGE_BOUND)
        self.settle(run, owner, timeout=self.HUGE_BOUND)


class TrayMenuEndTest(fault_cases.TrayMenuEndCases, LinuxTestCase):
    def session_ends(self):
        # Each case ends its own X server: a fresh session for each.
        def session():
            return x_session.XSession(name="tray-menu-end", trayer=True)

        return [("the X server goes away", session, lambda x, proc: x.kill_display()),
                ("SIGTERM", session, self.program.end_session)]


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--save-loop")
    args, rest = parser.parse_known_args()
    SAVE_LOOP = args.save_loop or SAVE_LOOP
    sys.argv = [sys.argv[0]] + rest
    program_test.main(PROGRAM)
