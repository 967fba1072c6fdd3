"""The Linux program on its desktop: xinglu-tail and tail-target in an X session
(see program_base.Program for what each operation does)."""

import os
import re
import shutil
import signal
import subprocess

import app_defs
from app_defs import DATA_FOLDER
from program_base import Program, child_pids, window_title
from waits import wait_until
from x_session import XSession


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
        return XSession.for_class(test_class, **options)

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
