"""The program under test on its desktop, for the end-to-end tests shared by both builds,
and the test case that starts it with a target window beside it.

LinuxProgram runs the native program and tail-target in an X session; WineProgram runs
xinglu-tail.exe and win32_target.exe under Wine in an X session with its own prefix.
Both offer the same few operations, so that a test body is written once:

    program = LinuxProgram(app_dir, target)
    x = program.session(TestClass)
    app = program.prepare_app(x, tails={1: "..."})
    proc = program.start(x, app)
    main = program.wait_window(x, MAIN_TITLE, proc)
    click_control(x, main, "Form1", "Command3")

LINUX and WINE are the programs the test modules run, LinuxTestCase and WineTestCase
their PasteTestCase: one program and one target per test.
"""

import argparse
import contextlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

import app_defs
import harness
from app_defs import APP_TITLE, DATA_FOLDER, MAIN_TITLE, SLOT, SPLASH_PIXELS
from harness import WaitTimeout, wait_until

KEYS = {n: slot.key for n, slot in SLOT.items()}  # each slot's key, by its number
PASTE_BOUND = 5.0  # a paste is due at the next tick; this only bounds a failing wait
CHINESE = "星鹿仔的小尾巴：楼主好人，顶一个！"  # a slot's text as it stands in its file


def click_control(x, window, form, control, width=None):
    """Clicks the middle of a control of `window`, the window of definition `form` (a
    name of app_defs.FORMS), scaled by the window's real width: the program converts
    twips at the screen's DPI. `width`: the middle of the control's first `width` twips
    instead (where a label's caption lies)."""
    definition = app_defs.FORMS[form]
    scale = x.geometry(window)[2] / definition.client[0]
    left, top, full_width, height = definition.rect(control)
    width = full_width if width is None else width
    # mousemove --sync waits for a move: a pointer already there would never move.
    x.xdotool("mousemove", "0", "0")
    x.click(round((left + width / 2) * scale), round((top + height / 2) * scale), window=window)


def child_pids(pid):
    """The processes that `pid` started and that still run."""
    children = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The parent's id is the second field after the name, which ends at ')'.
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if parent == pid:
            children.append(int(entry))
    return children


def window_title(x, wid):
    """A window's title; "" for a window that has gone meanwhile."""
    return x.xdotool("getwindowname", str(wid), check=False).rstrip("\n")


class Target:
    """A started target window with the file it records what it receives in."""

    def __init__(self, proc, window, record_path):
        self.proc = proc
        self.window = window
        self.record_path = record_path

    def record(self):
        """The target's record ({"text", "pastes", "events"}), None before its first write."""
        try:
            with open(self.record_path, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return None


class IncrOwner:
    """incr-owner, a program of the session that owns the clipboard with a text it serves
    in pieces (Linux only); its log says what it did, a line per event."""

    started = 0  # each owner logs to a file of its own: its lines are its alone

    def __init__(self, x, target, text, piece, pace_ms):
        IncrOwner.started += 1
        self.x = x
        self.name = f"incr-owner-{IncrOwner.started}"
        self._files = 0
        owner = os.path.join(os.path.dirname(target), "incr-owner")
        self.proc = x.start([owner, self._file(text), "UTF8_STRING", str(piece), str(pace_ms)],
                            name=self.name, stdin=subprocess.PIPE)
        self.wait_lines("holding", 1, message="incr-owner owns the clipboard")

    def _file(self, text):
        self._files += 1
        path = self.x.path(f"{self.name}-text-{self._files}")
        with open(path, "wb") as f:
            f.write(text.encode("utf-8") if isinstance(text, str) else text)
        return path

    def _say(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def lines(self, line):
        """How many times the owner has said `line` (a whole line)."""
        return self.x.log(self.proc).splitlines().count(line)

    def wait_lines(self, line, count, timeout=10.0, message=None):
        wait_until(lambda: self.x.alive(self.proc) and self.lines(line) >= count,
                   timeout=timeout, message=message or f"incr-owner says {line!r} {count} times")

    def change(self, text):
        """Copies a new text: the owner takes the clipboard again with it."""
        held = self.lines("holding")
        self._say(f"text {self._file(text)}")
        self.wait_lines("holding", held + 1, message="incr-owner holds the new text")

    def pace(self, ms):
        self._say(f"pace {ms}")


class Program:
    """What both desktops share; a subclass says how its programs are found and started."""

    executable = None  # the program's file name in its folder
    target_name = None  # what --target names, for error messages
    target_title = None
    start_bound = 30.0  # seconds for a program's first window
    # Seconds for one step to show: the program's end after its window is closed, a
    # message box, a paste after a restart.
    step_bound = 10.0
    key_gap = 0.0  # seconds between two key presses
    # Clipboard formats that a paste must put beside the text.
    private_formats = ()
    # Another program can hold the clipboard open (Windows): the program waits for it a
    # second, then tells the user in a notice.
    clipboard_locks = False

    def __init__(self, app_dir=None, target=None):
        self.app_dir = app_dir
        self.target = target
        self._last_key = float("-inf")

    def check(self):
        """Raises FileNotFoundError unless the program and the target are built."""
        for path, what, option in ((self.app_dir, "program folder", "app"),
                                   (self.target, self.target_name, "target")):
            if not path or not os.path.exists(path):
                raise FileNotFoundError(f"{what} not found: {path!r} (see --{option})")
        program = os.path.join(self.app_dir, self.executable)
        if not os.path.isfile(program):
            raise FileNotFoundError(f"the program is not built: {program}")

    def data_folder_without_one_beside(self, x, app):
        """The data folder the program in `app` uses when `app` has none beside the program."""
        raise NotImplementedError

    def respelled_starts(self, x, app, add_cleanup):
        """Lays out `app` so that its data folder can be named in more than one way, and
        returns (first, later): the start options (for start) of a first start, and a
        list of (what, start options) of starts that name the same folder otherwise."""
        raise NotImplementedError

    def prepare_app(self, x, tails=None, options=None, raw_tails=None):
        """A fresh copy of the program's folder with its data files laid down."""
        return app_defs.prepare_app(self.app_dir, x.tmp, tails, options, raw_tails)

    def wait_window(self, x, title, proc, timeout=None):
        """The window titled `title` of the started program `proc`."""
        def found():
            x.alive(proc)
            return self.find_windows(x, title, proc)

        return wait_until(found, timeout=timeout or self.start_bound,
                          message=f"window {title!r} mapped")[0]

    def wait_message_box(self, x, proc, timeout=None):
        """The program's message box: a window titled APP_TITLE that is not the splash,
        which has the same title."""
        def box():
            for wid in self.find_windows(x, APP_TITLE, proc):
                try:
                    size = tuple(x.geometry(wid)[2:])
                except RuntimeError:
                    continue  # gone since it was found: the splash closing
                if size != SPLASH_PIXELS:
                    return wid
            x.alive(proc)
            return None

        return wait_until(box, timeout=timeout or self.start_bound,
                          message="the program's message box")

    def answer_message_box(self, x, proc):
        """Waits for the program's message box, answers it with its default button and
        waits for it to go."""
        box = self.wait_message_box(x, proc, timeout=self.step_bound)
        x.activate(box)
        x.key("Return")
        wait_until(lambda: not x.window_exists(box), timeout=self.step_bound,
                   message="the message goes with its button")

    def find_windows(self, x, title, proc):
        return [w for owner in self._owners(proc) for w in x.find_windows(name=title, **owner)]

    def shown_titles(self, x, proc):
        """The titles of the program's shown windows, any dialog's included."""
        raise NotImplementedError

    def start_target(self, x, app, extra_args=(), record_name="target-record.json"):
        """Starts the target window with its record in `app`, waits for its first record
        and gives it the focus."""
        record = os.path.join(app, record_name)
        proc = self._start_target(x, record, list(extra_args))
        target = Target(proc, self.wait_window(x, self.target_title, proc), record)
        x.activate(target.window)
        wait_until(target.record, message="the target writes its first record")
        return target

    @contextlib.contextmanager
    def held_up(self, proc):
        """Stops the program's processes (SIGSTOP) for the block, as a busy machine may
        hold a program up; the events of meanwhile wait for it."""
        pids = [proc.pid]
        for pid in pids:
            pids.extend(child_pids(pid))
        for pid in pids:
            os.kill(pid, signal.SIGSTOP)
        try:
            yield
        finally:
            for pid in pids:
                os.kill(pid, signal.SIGCONT)

    def hold_clipboard(self, x, app):
        """Starts a program that takes the clipboard and never lets go of it (X11: owns
        it and never answers; Windows: keeps it open); returns once it holds it."""
        raise NotImplementedError

    def wait_clipboard_asked(self, x, proc, holder):
        """Waits until the program `proc` has tried to read the clipboard that `holder`
        holds, and has given up."""
        raise NotImplementedError

    def on_x_clipboard(self, text):
        """A slot's text as X clients read it from the clipboard: LF line ends (Wine gives
        its CR LF as LF too)."""
        return text.replace("\r\n", "\n")

    def pasted(self, text):
        """What a paste of a slot's text brings the target."""
        raise NotImplementedError

    def press(self, x, *keys, delay_ms=12):
        """Presses keys with xdotool, no sooner than key_gap after the previous press."""
        left = self._last_key + self.key_gap - time.monotonic()
        if left > 0:
            time.sleep(left)
        x.key(*keys, delay_ms=delay_ms)
        self._last_key = time.monotonic()

    def press_in_one_tick(self, x, *keys):
        """A chord: all keys go down before any comes up, microseconds apart. (xdotool
        sleeps half its delay after each key event, and a sleep of 1 ms on a busy machine
        may last longer than the few ms in which the program takes presses for one
        chord.)"""
        self.press(x, "+".join(keys), delay_ms=0)

    # --- the tray: its icon docks in the session's trayer ------------------------------

    def tray_icons(self, x, proc):
        """The program's icons docked in the tray (the session shows no other program's)."""
        return x.tray_icons()

    def tray_icon(self, x, proc):
        """Waits until exactly one icon is docked; returns it."""
        icons = wait_until(lambda: (i := self.tray_icons(x, proc)) and len(i) == 1 and i,
                           timeout=self.step_bound, message="one tray icon docks")
        return icons[0]

    def tray_menu(self, x, proc, wait=False):
        """The tray menu's window while it is open, else None; with `wait`, waits for it."""
        raise NotImplementedError

    def choose_menu_entry(self, x, proc, index):
        """Waits for the tray menu and clicks its entry `index` (0 is the top one)."""
        raise NotImplementedError

    def close_window(self, x, window):
        x.activate(window)
        x.key("alt+F4")  # openbox's close: WM_DELETE_WINDOW, under Wine a WM_CLOSE


class LinuxProgram(Program):
    executable = "xinglu-tail"
    target_name = "tail-target"
    target_title = "tail-target 接收窗口"

    def check(self):
        super().check()
        program = os.path.join(self.app_dir, self.executable)
        if not os.access(program, os.X_OK):
            raise FileNotFoundError(f"the program is not built: {program}")

    def session(self, test_class, **options):
        return harness.XSession.for_class(test_class, **options)

    def start(self, x, app, cwd=None, env=None):
        program = os.path.join(app, self.executable)
        return x.start([program], name=self.executable, cwd=cwd or x.path("home"), env=env)

    def data_folder_without_one_beside(self, x, app):
        # The session's XDG_DATA_HOME, as an installed program uses.
        return x.path("home", ".local", "share", app_defs.DATA_HOME_FOLDER)

    def respelled_starts(self, x, app, add_cleanup):
        # As installed: no data folder beside the program, so it is in the data home,
        # whose path the environment gives, in any spelling.
        share = x.path("home", ".local", "share")
        data = self.data_folder_without_one_beside(x, app)
        os.makedirs(os.path.dirname(data))
        add_cleanup(shutil.rmtree, os.path.dirname(data))
        shutil.move(os.path.join(app, DATA_FOLDER), data)
        # The skin beside the program, as the package installs it.
        os.makedirs(os.path.join(app, "skin"))
        for name in (app_defs.SKIN_LIBRARY + ".so", app_defs.SKIN_FILE):
            shutil.move(os.path.join(data, name), os.path.join(app, "skin", name))
        link = x.path("share-link")
        os.symlink(share, link)
        add_cleanup(os.unlink, link)
        return {}, [
            ("XDG_DATA_HOME with a trailing slash", {"env": {"XDG_DATA_HOME": share + "/"}}),
            ("XDG_DATA_HOME through a symbolic link", {"env": {"XDG_DATA_HOME": link}}),
        ]

    def _start_target(self, x, record, extra_args):
        return x.start([self.target, self.target_title, record, *extra_args], name="tail-target")

    def end_session(self, x, proc):
        """What a log-out or shut-down sends a program without a session manager."""
        proc.send_signal(signal.SIGTERM)

    def hold_clipboard(self, x, app):
        holder = x.start([os.path.join(os.path.dirname(self.target), "clipboard-holder")],
                         name="clipboard-holder")
        wait_until(lambda: x.alive(holder) and "holding" in x.log(holder).splitlines(),
                   message="clipboard-holder owns the clipboard")
        return holder

    def wait_clipboard_asked(self, x, proc, holder):
        wait_until(lambda: "request " in x.log(holder), timeout=self.step_bound,
                   message="the program asks clipboard-holder for the clipboard")

    def offer_clipboard(self, x, app, text, piece=1024 * 1024, pace_ms=0):
        """Another program owns the clipboard with `text` as UTF8_STRING, served in pieces
        of `piece` bytes with `pace_ms` before each; returns its IncrOwner."""
        return IncrOwner(x, self.target, text, piece, pace_ms)

    def _owners(self, proc):
        # The program's own windows, and those of the helper it starts (xinglu-tail-web
        # shows the signature page).
        return [{"pid": pid} for pid in (proc.pid, *child_pids(proc.pid))]

    def shown_titles(self, x, proc):
        # A nameless window of the program is its tray icon, docked in trayer.
        return [t for owner in self._owners(proc) for w in x.find_windows(**owner)
                if (t := window_title(x, w))]

    def shown(self, text):
        """What the target shows for a pasted text: a Qt editor makes each line end a break."""
        return text.replace("\r\n", "\n").replace("\r", "\n")

    def pasted(self, text):
        """What a paste of a slot's text brings an X program: LF line ends."""
        return self.on_x_clipboard(text)

    # The tray menu is a Qt pop-up: an override-redirect window of the program's
    # process on the root window (the tray icon is one too, inside trayer's panel),
    # with its entries one under the other.

    def tray_menu(self, x, proc, wait=False):
        def menu():
            for wid in x.find_windows(pid=proc.pid):
                info = x.run(["xwininfo", "-all", "-id", str(wid)], check=False).stdout
                if ("Override Redirect State: yes" in info
                        and re.search(r"Parent window id: \S+ \(the root window\)", info)):
                    return wid
            return None

        if not wait:
            return menu()
        return wait_until(menu, timeout=self.step_bound, message="the tray menu opens")

    def choose_menu_entry(self, x, proc, index):
        menu = self.tray_menu(x, proc, wait=True)
        _, _, width, height = x.geometry(menu)
        # The middle of the entry: the menu's frame is as thick above as below.
        x.click(width // 2, height * (2 * index + 1) // (2 * len(app_defs.TRAY_MENU)), window=menu)


class WineProgram(Program):
    executable = "xinglu-tail.exe"
    target_name = "win32_target.exe"
    target_title = "win32_target 接收窗口"
    start_bound = 60.0  # Wine's first start of a program in a new prefix can be slow
    step_bound = 15.0
    key_gap = 0.6  # Wine repeats a key held longer
    # Clipboard history and clipboard managers are asked to leave the text alone.
    private_formats = ("ExcludeClipboardContentFromMonitorProcessing",
                       "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard")
    clipboard_locks = True

    def session(self, test_class, **options):
        return harness.WineSession.for_class(test_class, **options)

    def start(self, x, app, cwd=None, env=None, exe=None):
        """exe: the program's path as Windows names it, when not its Unix path."""
        return x.start_exe(exe or os.path.join(app, self.executable), name="xinglu-tail",
                           cwd=cwd or app, env=env)

    def data_folder_without_one_beside(self, x, app):
        return os.path.join(app, DATA_FOLDER)  # portable only: it is made beside it

    def respelled_starts(self, x, app, add_cleanup):
        # A second drive letter for the folder that holds the program's folder, made
        # before the first start: Wine names a Unix path by the drive it finds it on.
        # The first start names the program through Z:, the Unix root.
        dosdevices = os.path.join(x.env["WINEPREFIX"], "dosdevices")
        letter = next(d for d in "yxwvu" if not os.path.lexists(os.path.join(dosdevices, d + ":")))
        drive = os.path.join(dosdevices, letter + ":")
        os.symlink(os.path.dirname(app), drive)
        add_cleanup(os.unlink, drive)
        on_z = harness.windows_path(os.path.join(app, self.executable))
        on_drive = f"{letter.upper()}:\\{os.path.basename(app)}\\{self.executable}"
        return {"exe": on_z}, [("another drive letter", {"exe": on_drive})]

    def _start_target(self, x, record, extra_args):
        args = [self.target_title, harness.windows_path(record), *extra_args]
        return x.start_exe(self.target, args, name="win32_target")

    def end_session(self, x, proc):
        """Wine's log-off: WM_QUERYENDSESSION and WM_ENDSESSION to every window."""
        x.run(["wine", "wineboot", "--end-session"], timeout=self.step_bound)

    holder_title = "win32_target 占用剪贴板"
    offer_title = "win32_target 复制的文字"

    def hold_clipboard(self, x, app, release_after_f8_ms=None):
        """Another program opens the clipboard and keeps it open; with
        release_after_f8_ms, until that long after the next F8. Returns its Target."""
        record = os.path.join(app, "holder-record.json")
        timed = [str(release_after_f8_ms)] if release_after_f8_ms else []
        holder = x.start_exe(self.target, [self.holder_title, harness.windows_path(record),
                                           "--hold-clipboard", *timed], name="clipboard-holder")
        target = Target(holder, self.wait_window(x, self.holder_title, holder), record)
        wait_until(lambda: (r := target.record()) and "holding" in r["events"],
                   timeout=self.step_bound, message="win32_target holds the clipboard open")
        return target if timed else holder

    def offer_clipboard(self, x, app, text):
        """Another program puts `text` on the clipboard; returns its Target."""
        path = os.path.join(app, f"offer-{time.monotonic_ns()}.txt")
        with open(path, "wb") as f:
            f.write(text.encode("utf-8"))
        record = path + ".json"
        proc = x.start_exe(self.target, [self.offer_title, harness.windows_path(record),
                                         "--offer", harness.windows_path(path)],
                           name="clipboard-offer")
        offer = Target(proc, self.wait_window(x, self.offer_title, proc), record)
        wait_until(lambda: (r := offer.record()) and "offered" in r["events"],
                   timeout=self.start_bound, message="win32_target puts the text on the clipboard")
        return offer

    def wait_clipboard_asked(self, x, proc, holder):
        # Windows tells the holder nothing of an open refused to another program; the
        # program asks again for a second, then says who holds it.
        self.answer_message_box(x, proc)

    def _owners(self, proc):
        return [{}]  # the Windows process is not the one started; titles tell windows apart

    def shown_titles(self, x, proc):
        # Wine names every window's class after its process's program; its nameless
        # window is the tray menu.
        return [t for w in x.find_windows(class_name=self.executable)
                if (t := window_title(x, w))]

    def shown(self, text):
        return text  # an edit box keeps CR LF

    def pasted(self, text):
        return text  # a Windows program reads the slot's CR LF

    # Wine docks the icon in trayer itself (its window belongs to Wine's explorer.exe),
    # so the Program's tray_icons holds. Its pop-up menu is a window of the program's
    # class without a name, whose entries share its height evenly.

    def tray_menu(self, x, proc, wait=False):
        def menu():
            for wid in x.find_windows(class_name=self.executable):
                name = x.xdotool("getwindowname", str(wid), check=False)
                if name.rstrip("\n") == "" and x.window_exists(wid):
                    return wid
            return None

        if wait:
            return wait_until(menu, timeout=self.step_bound, message="the tray menu opens")
        return menu()

    def choose_menu_entry(self, x, proc, index):
        menu = self.tray_menu(x, proc, wait=True)
        _, _, width, height = x.geometry(menu)
        x.click(width // 2, round(height * (index + 0.5) / len(app_defs.TRAY_MENU)), window=menu)


class RunningProgram:
    """One started copy of the program with its own data folder, and the focused target
    window beside it: `proc` is the program's process, `program` the Program (desktop)
    it runs on, `target` the Target that records what the program pastes."""

    def __init__(self, x, program, app, proc, main_window, target):
        self.x = x
        self.program = program
        self.app = app
        self.proc = proc
        self.main_window = main_window
        self.target = target
        self.target_window = target.window

    def record(self):
        return self.target.record()

    def wait_record(self, predicate, what, timeout=PASTE_BOUND):
        """Polls the target's record until `predicate(record)` holds; returns the record."""
        try:
            return wait_until(
                lambda: (r := self.record()) is not None and predicate(r) and r,
                timeout=timeout,
                message=what,
            )
        except WaitTimeout as e:
            raise AssertionError(self.diagnose(str(e))) from None

    def wait_pastes(self, count, timeout=PASTE_BOUND):
        return self.wait_record(lambda r: len(r["pastes"]) >= count, f"{count} paste(s) arrive",
                                timeout)

    @contextlib.contextmanager
    def diagnosed(self):
        """Turns a wait that times out in the block into a failure that says what the
        target recorded (see diagnose)."""
        try:
            yield
        except WaitTimeout as e:
            raise AssertionError(self.diagnose(str(e))) from None

    def diagnose(self, message):
        """A failure message with what the target recorded, a screenshot and the logs."""
        x = self.x
        shot = x.screenshot()
        folder = x.preserve()
        code = self.proc.poll()
        state = "still runs" if code is None else f"ended with code {code}"
        try:
            clipboard = x.clipboard_read()
        except subprocess.TimeoutExpired:
            clipboard = "(its owner does not answer)"
        if clipboard and len(clipboard) > 300:  # a huge text: its start is enough
            clipboard = f"{clipboard[:300]}... ({len(clipboard)} characters)"
        focus = (f"active window {x.active_window()}, X input focus "
                 f"{x.xdotool('getwindowfocus', '-f', check=False).strip() or '?'}, "
                 f"target window {self.target_window}")
        return (
            f"{message}\n  program {state}\n  {focus}\n"
            f"  target record: {json.dumps(self.record(), ensure_ascii=False)}\n"
            f"  clipboard: {clipboard!r}\n  screenshot: {shot}\n"
            f"  session folder kept: {folder}\n  program output:\n{x.log(self.proc)}"
        )


class ProgramTestCase(unittest.TestCase):
    """The base of every test of the program: one session per class (the Program's
    session: an X session, under Wine for the Windows program), and `launch`, which
    starts one program and one target per test and returns their RunningProgram. A case
    class mixed in beside it holds the test bodies."""

    program = None  # a Program: LINUX or WINE
    session_options = {}

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls, **cls.session_options)

    def launch(self, tails=None, options=None, raw_tails=None, target_args=(), before_start=None,
               app=None, main_bound=None, **start_options):
        """Starts the program and a target window beside it; returns the RunningProgram.
        before_start(app) may change the program's folder before the start; `app`, a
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
        return self.beside_a_target(app, proc, main, target_args)

    def beside_a_target(self, app, proc, main_window, target_args=()):
        """Starts a target window beside the started program `proc`; their RunningProgram."""
        target = self.program.start_target(self.x, app, target_args)
        self.addCleanup(self.x.stop, target.proc)
        return RunningProgram(self.x, self.program, app, proc, main_window, target)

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

    def click_control(self, run, control, width=None):
        """Clicks the middle of a control of the main window (see click_control)."""
        click_control(self.x, run.main_window, "Form1", control, width)

    # --- the main window in the tray ----------------------------------------------------

    def main_shown(self, run):
        """True while the main window is mapped (on the screen and the taskbar)."""
        return bool(self.program.find_windows(self.x, MAIN_TITLE, run.proc))

    def wait_in_tray(self, run):
        """Waits until the main window is hidden and its icon docked; returns the icon."""
        wait_until(lambda: not self.main_shown(run), timeout=self.program.step_bound,
                   message="the main window leaves the screen")
        return self.program.tray_icon(self.x, run.proc)

    def wait_shown(self, run):
        return wait_until(lambda: self.program.find_windows(self.x, MAIN_TITLE, run.proc),
                          timeout=self.program.step_bound, message="the main window comes back")[0]

    def icons(self, run):
        return self.program.tray_icons(self.x, run.proc)

    def to_tray(self, run):
        # Found again: a window back from the tray may be a new X window (Linux).
        run.main_window = self.wait_shown(run)
        self.x.activate(run.main_window)
        self.click_control(run, "Command3")
        return self.wait_in_tray(run)

    def close_main_window(self, run):
        """Closes the main window; returns the program's exit code."""
        self.program.close_window(self.x, run.main_window)
        return self.x.wait_exit(run.proc, timeout=self.program.step_bound)


# The programs the test modules run: main() sets their folders from the command line.
LINUX = LinuxProgram(os.environ.get("TAIL_APP_DIR"), os.environ.get("TAIL_TARGET"))
WINE = WineProgram(os.environ.get("TAIL_WIN_APP_DIR"), os.environ.get("TAIL_WIN_TARGET"))


class LinuxTestCase(ProgramTestCase):
    program = LINUX


class WineTestCase(ProgramTestCase):
    program = WINE


def main(program):
    """Runs the tests of the __main__ module on `program`, whose folders --app and
    --target may give; the other arguments go to unittest."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--app", help="the program's folder (<build>/app)")
    parser.add_argument("--target", help=program.target_name)
    args, rest = parser.parse_known_args()
    program.app_dir = args.app or program.app_dir
    program.target = args.target or program.target
    unittest.main(argv=[sys.argv[0]] + rest)
