"""The program under test on its desktop: what the Linux and the Windows program share,
so that a test body is written once. A Program finds and starts the program and its
target window in a session and drives what differs between the desktops (windows,
message boxes, the clipboard held by another program, the tray icon and its menu).
linux_program.py and wine_program.py hold the two desktops' Programs.

    program = LinuxProgram(app_dir, target)
    x = program.session(TestClass)
    app = program.prepare_app(x, tails={1: "..."})
    proc = program.start(x, app)
    main = program.wait_window(x, MAIN_TITLE, proc)
    click_control(x, main, "Form1", SLOT[1].paste)
"""

import contextlib
import json
import os
import signal
import time

import app_defs
from app_defs import APP_TITLE, SLOT, SPLASH_PIXELS
from waits import wait_until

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
