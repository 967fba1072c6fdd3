#!/usr/bin/env python3
"""End-to-end tests of the installed program on a GNOME Wayland desktop: a headless
gnome-shell 48 in a Debian 13 root (gnome_session.py), the Debian package installed
into it, a GTK 4 text window (tests/targets/gtk4_target.py) as the Wayland window that
F8, F9, F10 paste into, the same window under XWayland as the X control.

On Wayland the program takes the keys through the GlobalShortcuts portal and sends
Ctrl+V and Ctrl+Return through the RemoteDesktop portal; the first start asks: its own
message box first (OK), then GNOME's two consent dialogs. Later starts ask nothing.

    gnome_wayland_test.py --deb <build>/dist/xinglu-tail_<version>_amd64.deb
                          [--root <root folder>] [--out <folder>] [-v]

Needs root rights, debootstrap and the network the first time: the root is made by
gnome/make-root.sh (kept in --root, default build/linux/gnome-root, and reused). A
failed case leaves a screenshot, the program's output and the session's logs in --out.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import app_defs
from app_defs import APP_TITLE, DATA_HOME_FOLDER, MAIN_TITLE, TAIL_FILES, TICK
from gnome_session import GnomeSession, REMOTE_DESKTOP_DIALOG, SHORTCUTS_DIALOG
from program_base import CHINESE, KEYS, PASTE_BOUND
from waits import WaitTimeout, holds_for, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77  # ctest's SKIP_RETURN_CODE for this test
DEB = None
ROOT = os.path.join(app_defs.SOURCE_ROOT, "build", "linux", "gnome-root")
OUT = None
PROGRAM = "/usr/bin/xinglu-tail"
TESTS_DIR = "/usr/local/lib/tail-tests"  # in the root: the test's own programs
TARGET = TESTS_DIR + "/gtk4_target.py"
PORTAL_CLIENT = TESTS_DIR + "/portal_client.py"
PORTAL_CLIENT_ID = "org.example.TailPortalClient"  # GNOME wants a dotted desktop entry id
PROGRAM_LINE = "xinglu-tail: "  # how the program's messages to the user start on stderr
# The program's last note of its start on Wayland: how the remote desktop went.
ASKED = "remote interaction "
START_BOUND = 60.0  # the program's start: its splash, then the consent steps
# The slots' texts as they stand in the tail files; slot 1 has two Chinese lines.
TWO_LINES = "第一行：楼主辛苦了\r\n第二行：顶一个 second line"
SLOT_FILES = {1: TWO_LINES, 2: CHINESE, 3: "三号 third"}


def pasted(text):
    """What a paste of a slot's text brings a GTK window: LF line ends."""
    return text.replace("\r\n", "\n")


def why_not_runnable():
    if os.geteuid() != 0:
        return "it needs root rights (a chroot, mounts, namespaces)"
    if not os.path.exists(os.path.join(ROOT, ".tail-root-ready")) and not shutil.which(
            "debootstrap"):
        return "debootstrap is not installed (scripts/install-deps.sh test installs it)"
    return None


def setUpModule():
    started = time.monotonic()
    os.makedirs(OUT, exist_ok=True)
    log = os.path.join(OUT, "make-root.log")
    with open(log, "wb") as f:
        made = subprocess.run([os.path.join(HERE, "gnome", "make-root.sh"), ROOT, DEB],
                              stdout=f, stderr=subprocess.STDOUT)
    if made.returncode:
        with open(log, "rb") as f:
            tail = f.read()[-4000:].decode("utf-8", "replace")
        raise RuntimeError(f"make-root.sh failed ({made.returncode}); the end of {log}:\n{tail}")
    os.makedirs(os.path.join(ROOT, TESTS_DIR.lstrip("/")), exist_ok=True)
    for source, dest in ((os.path.join(HERE, "..", "targets", "gtk4_target.py"), TARGET),
                         (os.path.join(HERE, "gnome", "portal_client.py"), PORTAL_CLIENT)):
        shutil.copy(source, os.path.join(ROOT, dest.lstrip("/")))
    print(f"[gnome root ready in {time.monotonic() - started:.0f} s]", file=sys.stderr)


class Target:
    """The GTK 4 window, started in the session with its record in the session's /tmp."""

    started = 0

    def __init__(self, session, wayland=True):
        Target.started += 1
        self.session = session
        self.title = f"{'Wayland' if wayland else 'X'} 接收窗口 {Target.started}"
        self.inner = f"/tmp/tail-target-{os.getpid()}-{Target.started}.json"
        self.path = session.path(self.inner)
        env = {} if wayland else {"GDK_BACKEND": "x11"}
        self.proc = session.spawn(["python3", TARGET, self.title, self.inner], env=env,
                                  name=f"target-{Target.started}")
        # It presents itself when started: the session gives it the keyboard focus.
        wait_until(lambda: (r := self.record()) and r["active"], timeout=20,
                   message=f"{self.title} starts with the focus")
        self.backend = self.record()["backend"]

    def record(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return None

    def wait_record(self, predicate, message, timeout=PASTE_BOUND):
        try:
            return wait_until(lambda: (r := self.record()) and predicate(r) and r,
                              timeout=timeout, message=message)
        except WaitTimeout as e:
            raise WaitTimeout(f"{e}; the record: {self.record()}") from None

    def wait_pastes(self, count, timeout=PASTE_BOUND):
        return self.wait_record(lambda r: len(r["pastes"]) >= count,
                                f"{count} pastes in {self.title}", timeout)

    def stop(self):
        self.session.stop(self.proc)


class SessionTestCase(unittest.TestCase):
    """A fresh session (and home) for each test; a failure leaves its traces."""

    def setUp(self):
        name = self.id().rsplit(".", 1)[-1]
        self.out = os.path.join(OUT, name)
        shutil.rmtree(self.out, ignore_errors=True)
        self.s = GnomeSession(ROOT, self.out)
        self.s.__enter__()
        self.addCleanup(self.s.close)
        self.addCleanup(self._report_failure)
        self.programs = []  # whose output a failure shows

    def _report_failure(self):
        # The result so far: each cleanup runs with a fresh outcome of its own.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result and [t for t, _ in result.failures + result.errors
                             if t is self or getattr(t, "test_case", None) is self]
        if not failed:
            return
        try:
            self.s.screenshot(os.path.join(self.out, "failed.png"))
        except Exception as e:  # a session that died cannot show itself
            print(f"no screenshot: {e}", file=sys.stderr)
        for proc in self.programs:
            print(f"\n--- {proc.name}'s output ---\n{self.s.log(proc.name)}", file=sys.stderr)
        print(f"\n--- the session's logs and a screenshot are in {self.out}", file=sys.stderr)


class TestGroundTest(SessionTestCase):
    """What the program's cases rely on, without the program: the X clipboard reaches a
    Wayland window, and the session's own answers to GNOME's consent dialogs work (with
    a stand-in for the program, gnome/portal_client.py)."""

    def test_the_x_clipboard_is_pasted_into_each_kind_of_window(self):
        text = "剪贴板 clipboard\n第二行"
        for wayland in (True, False):
            with self.subTest(wayland=wayland):
                target = Target(self.s, wayland=wayland)
                self.s.x_clipboard_write(text)
                self.s.chord(["Control_L", "v"])
                target.wait_pastes(1)
                self.s.chord(["Control_L", "Return"])
                record = target.wait_record(lambda r: "Ctrl+Return" in r["events"],
                                            "Ctrl+V and Ctrl+Return arrive")
                self.assertEqual(record["pastes"], [text])
                self.assertEqual(record["text"], text)
                self.assertEqual(record["events"], ["Ctrl+V", "paste", "Ctrl+Return"])
                target.stop()

    started = 0

    def run_client(self, restore_token=""):
        TestGroundTest.started += 1
        name = f"portal-client-{TestGroundTest.started}"
        proc = self.s.spawn(["python3", PORTAL_CLIENT, PORTAL_CLIENT_ID, restore_token],
                            name=name, stdin=subprocess.PIPE)
        self.addCleanup(self.s.stop, proc)
        self.programs.append(proc)
        return proc

    def client_steps(self, proc):
        steps = {}
        for line in self.s.log(proc.name).splitlines():
            if line.startswith("{"):
                step = json.loads(line)
                steps[step.pop("step")] = step
        return steps

    def wait_done(self, proc):
        return wait_until(lambda: "done" in (s := self.client_steps(proc)) and s, timeout=20,
                          message=f"the portal client is answered ({self.s.log(proc.name)})")

    def test_consent_given_or_refused_and_not_asked_again_once_given(self):
        entry = self.s.path(os.path.join(self.s.home, ".local", "share", "applications",
                                         PORTAL_CLIENT_ID + ".desktop"))
        os.makedirs(os.path.dirname(entry))
        with open(entry, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=tail portal client\n"
                    f"Exec=python3 {PORTAL_CLIENT}\n")
        # Refused first: nothing is remembered, so the next run asks again.
        for accept in (False, True):
            with self.subTest(accept=accept):
                client = self.run_client()
                self.s.answer_shortcuts_dialog(accept=accept)
                self.s.answer_remote_desktop_dialog(accept=accept)
                steps = self.wait_done(client)
                self.assertEqual(steps["shortcuts"]["bound"],
                                 sorted(KEYS.values()) if accept else [])
                self.assertEqual(steps["remote_desktop"]["code"] == 0, accept)
                self.assertEqual(bool(steps["remote_desktop"]["restore_token"]), accept)
                self.s.stop(client)
        # Given once: the shortcuts are kept and the token restores the remote desktop.
        again = self.run_client(steps["remote_desktop"]["restore_token"])
        steps = self.wait_done(again)
        self.assertEqual(self.s.dialogs(), [])
        self.assertEqual(steps["shortcuts"]["bound"], sorted(KEYS.values()))
        self.assertEqual(steps["remote_desktop"]["code"], 0)


class GnomeWaylandTest(SessionTestCase):
    """The installed program in the session."""

    # --- the program --------------------------------------------------------------------

    def data_folder(self):
        return self.s.path(os.path.join(self.s.home, ".local", "share", DATA_HOME_FOLDER))

    def lay_down(self, tails, options=None):
        """The data home's files: the tails (as the program writes them) and options."""
        folder = self.data_folder()
        os.makedirs(folder, exist_ok=True)
        for slot, name in enumerate(TAIL_FILES, start=1):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(app_defs.tail_file_bytes(tails[slot]) if slot in tails else b"")
        if options is not None:
            lines = ["[peizhi]"] + [f"Check{n}={v}" for n, v in sorted(options.items())]
            with open(os.path.join(folder, app_defs.OPTIONS_FILE), "wb") as f:
                f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))

    def start_program(self):
        proc = self.s.spawn([PROGRAM], name=f"xinglu-tail-{len(self.programs) + 1}")
        self.programs.append(proc)
        return proc

    def program_lines(self, proc):
        return [l for l in self.s.log(proc.name).splitlines() if l.startswith(PROGRAM_LINE)]

    def message_boxes(self):
        """The program's message boxes: X dialogs titled with its title (the splash has
        that title too, but is no dialog)."""
        boxes = []
        for wid in self.s.x_windows(APP_TITLE):
            kind = self.s.x(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], check=False)
            if "_NET_WM_WINDOW_TYPE_DIALOG" in kind.stdout:
                boxes.append(wid)
        return boxes

    def active_x_window(self):
        out = self.s.x(["xdotool", "getactivewindow"], check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def answer_box(self):
        """OK to the program's message box (Return), once it has the focus."""
        wait_until(lambda: self.active_x_window() in self.message_boxes(), timeout=10,
                   message="the program's message box has the focus")
        self.s.key("Return")
        wait_until(lambda: not self.message_boxes(), timeout=10,
                   message="the program's message box closes")

    def run_start(self, proc, remote_desktop=True):
        """Goes through the program's start until its main window shows and the
        program has said how the remote desktop went (its last step of asking), with no
        box or dialog left: OK to each of its message boxes, the shortcuts accepted, the
        remote desktop dialog answered with `remote_desktop`. Returns the steps seen in
        order: "box" for a message box of the program, the dialogs by title;
        self.lines_at_step has how many lines the program had written to stderr as
        each showed."""
        steps = []
        self.lines_at_step = []
        started = time.monotonic()
        times = []  # for a failure's message: when each step was seen, from the start

        def step():
            if proc.poll() is not None:
                raise AssertionError(f"the program ended ({proc.returncode}) while starting, "
                                     f"{time.monotonic() - started:.1f} s after its start; "
                                     f"the steps until then: {list(zip(steps, times))}")
            self.lines_at_step.append(len(self.program_lines(proc)))
            if self.message_boxes():
                steps.append("box")
                self.answer_box()
            elif SHORTCUTS_DIALOG in (dialogs := self.s.dialogs()):
                steps.append(SHORTCUTS_DIALOG)
                self.s.answer_shortcuts_dialog(accept=True)
            elif REMOTE_DESKTOP_DIALOG in dialogs:
                steps.append(REMOTE_DESKTOP_DIALOG)
                self.s.answer_remote_desktop_dialog(accept=remote_desktop)
            else:
                self.lines_at_step.pop()
                # Nothing up: done once the program has told how it went, and a refusal
                # once its box (told after the line) has been answered.
                lines = self.program_lines(proc)
                told = [n for n, line in enumerate(lines) if ASKED in line]
                if not told or not self.s.x_windows(MAIN_TITLE):
                    return False
                if "granted" in lines[told[-1]]:
                    return True
                return bool(steps) and steps[-1] == "box" and self.lines_at_step[-1] > told[-1]
            times[len(times):] = [round(time.monotonic() - started, 1)] * (len(steps) - len(times))
            return False

        wait_until(step, timeout=START_BOUND, interval=0.1,
                   message=f"the program's main window shows (steps so far: {steps})")
        return steps

    def start_with_consent(self, tails, options=None):
        """The program's first start with every consent given."""
        self.lay_down(tails, options)
        proc = self.start_program()
        steps = self.run_start(proc)
        self.assertEqual(steps, ["box", SHORTCUTS_DIALOG, REMOTE_DESKTOP_DIALOG])
        return proc

    def main_window_active(self):
        # Qt's windows under one title may be more than one (a leader window beside).
        return self.active_x_window() in self.s.x_windows(MAIN_TITLE)

    def activate_main_window(self):
        """Gives the main window the focus, by a click on slot 1's label if need be."""
        if not self.main_window_active():
            # The largest of them is the one shown.
            geometry = max((dict(line.split("=") for line in self.s.x(
                ["xdotool", "getwindowgeometry", "--shell", str(w)]).stdout.split())
                for w in self.s.x_windows(MAIN_TITLE)),
                key=lambda g: int(g["WIDTH"]) * int(g["HEIGHT"]))
            left, top, width, height = (app_defs.pixels(v)
                                        for v in app_defs.MAIN.rect(app_defs.SLOT[1].label))
            self.s.click(int(geometry["X"]) + left + width // 2,
                         int(geometry["Y"]) + top + height // 2)
        wait_until(self.main_window_active, timeout=10, message="the main window has the focus")

    def close_program(self, proc):
        """Closes the main window and waits for the program's end."""
        self.activate_main_window()
        self.s.chord(["Alt_L", "F4"])
        wait_until(lambda: proc.poll() is not None, timeout=10, message="the program ends")
        self.assertEqual(proc.returncode, 0, self.s.log(proc.name))

    # --- cases --------------------------------------------------------------------------

    def test_each_key_pastes_its_slot_into_a_wayland_window(self):
        self.start_with_consent(SLOT_FILES)
        target = Target(self.s)
        self.assertEqual(target.backend, "wayland")
        for n, (slot, key) in enumerate(KEYS.items(), start=1):
            with self.subTest(key=key):
                self.s.key(key)
                record = target.wait_pastes(n)
                self.assertEqual(record["pastes"][-1], pasted(SLOT_FILES[slot]))
        record = target.record()
        self.assertEqual(record["text"], "".join(pasted(SLOT_FILES[s]) for s in KEYS))
        # The portal takes the keys: the window sees only the program's Ctrl+V.
        self.assertEqual(record["events"], ["Ctrl+V", "paste"] * len(KEYS))

    def test_a_ticked_slot_posts_the_reply_after_its_paste(self):
        self.start_with_consent(SLOT_FILES, options={1: 1, 2: 0, 3: 1})
        target = Target(self.s)
        cases = [("F8", True), ("F9", False), ("F10", True)]
        replies = 0
        for n, (key, ticked) in enumerate(cases, start=1):
            with self.subTest(key=key, ticked=ticked):
                self.s.key(key)
                target.wait_pastes(n)
                if ticked:
                    replies += 1
                    target.wait_record(lambda r, k=replies: r["events"].count("Ctrl+Return") == k,
                                       f"Ctrl+Return after {key}'s paste")
                else:
                    holds_for(lambda k=replies: target.record()["events"].count("Ctrl+Return")
                              == k, 2 * TICK, message=f"no Ctrl+Return after {key}'s paste")
        self.assertEqual(target.record()["events"],
                         ["Ctrl+V", "paste", "Ctrl+Return", "Ctrl+V", "paste",
                          "Ctrl+V", "paste", "Ctrl+Return"])

    def test_a_held_key_pastes_again_each_tick_until_it_is_let_go(self):
        held = 2.5
        self.start_with_consent(SLOT_FILES)
        target = Target(self.s)
        arrivals = []

        def watch(until):
            while time.monotonic() < until:
                count = len(target.record()["pastes"])
                arrivals.extend([time.monotonic()] * (count - len(arrivals)))
                time.sleep(0.02)

        self.s.press("F8")
        pressed = time.monotonic()
        watch(pressed + held)
        self.s.release("F8")
        released = time.monotonic()
        watch(released + 3 * TICK)
        during = [t - pressed for t in arrivals if t <= released + TICK]
        # One paste at the press, then one a tick; a tick's leeway at either end.
        expected = int(held / TICK) + 1
        self.assertTrue(expected - 1 <= len(during) <= expected + 1,
                        f"{len(during)} pastes in {held} s held, about {expected} due: {during}")
        gaps = [b - a for a, b in zip(during, during[1:])]
        self.assertTrue(all(TICK / 2 <= g <= 2 * TICK for g in gaps), f"gaps {gaps}")
        self.assertEqual(len(arrivals), len(during), "pastes after the key was let go")
        self.assertEqual(set(target.record()["pastes"]), {pasted(SLOT_FILES[1])})

    def test_a_second_start_asks_nothing_and_pastes_at_once(self):
        first = self.start_with_consent(SLOT_FILES)
        self.close_program(first)
        second = self.start_program()
        self.assertEqual(self.run_start(second), [], "the second start asked again")
        holds_for(lambda: not self.s.dialogs() and not self.message_boxes(), 2 * TICK,
                  message="no dialog after the main window showed")
        target = Target(self.s)
        self.s.key("F9")
        record = target.wait_pastes(1)
        self.assertEqual(record["pastes"], [pasted(SLOT_FILES[2])])

    def test_without_remote_control_it_says_so_and_still_pastes_into_x_windows(self):
        self.lay_down(SLOT_FILES)
        proc = self.start_program()
        steps = self.run_start(proc, remote_desktop=False)
        # Its own box first, the consent dialogs, then a box that says it cannot paste
        # into Wayland windows, and the same on stderr.
        self.assertEqual(steps, ["box", SHORTCUTS_DIALOG, REMOTE_DESKTOP_DIALOG, "box"])
        after = self.program_lines(proc)[self.lines_at_step[2]:]
        self.assertTrue(any("Wayland" in line for line in after),
                        f"no message after the refusal that it cannot paste into Wayland "
                        f"windows: {after}")
        target = Target(self.s, wayland=False)
        self.assertEqual(target.backend, "x11")
        self.s.key("F8")
        record = target.wait_pastes(1)
        self.assertEqual(record["pastes"], [pasted(SLOT_FILES[1])])

    def test_each_key_pastes_its_slot_into_an_x_window(self):
        # The control: X windows through XWayland, as before the Wayland desktop (whatever
        # the start asked).
        self.lay_down(SLOT_FILES)
        self.run_start(self.start_program())
        target = Target(self.s, wayland=False)
        for n, (slot, key) in enumerate(KEYS.items(), start=1):
            with self.subTest(key=key):
                self.s.key(key)
                self.assertEqual(target.wait_pastes(n)["pastes"][-1], pasted(SLOT_FILES[slot]))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--out")
    args, rest = parser.parse_known_args()
    DEB, ROOT = os.path.abspath(args.deb), os.path.abspath(args.root)
    OUT = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="gnome-wayland-")
    if reason := why_not_runnable():
        print(f"e2e_gnome_wayland skipped: {reason}", file=sys.stderr)
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0]] + rest)
