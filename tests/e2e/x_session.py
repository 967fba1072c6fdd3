"""A private X session for the end-to-end tests: Xvfb on a free display number, a window
manager (openbox or xfwm4), optionally a tray host (see tray_hosts.py), in a temporary
folder; and what a test does there: find, activate and measure windows, type and click
with xdotool, read and own the clipboard with xclip, take screenshots.

Standard library only, and nothing of the program under test. Everything a session
starts runs with the session's own environment (DISPLAY, a throw-away HOME and XDG
folders, a fake xdg-open first in PATH) and is ended by its process id when the session
closes, also when a test fails.

    with XSession(trayer=True) as x:   # or x = XSession(); x.open(); ...; x.close()
        app = x.start([program], name="app")
        wid = x.wait_window(name=TITLE, pid=app.pid)
        x.activate(wid)
        x.key("F8")

In unittest, start one session per class and let class cleanup close it:

    cls.x = XSession.for_class(cls)
"""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time

from processes import Processes
from tray_hosts import TrayHosts
from waits import WaitTimeout, wait_until

DEFAULT_SCREEN = "1280x1024x24"


def _ere_escape(text):
    """Escapes `text` for the POSIX extended regular expressions of xdotool search."""
    return re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", text)


FAKE_XDG_OPEN = """#!/bin/sh
# Records the address instead of opening a browser.
printf '%s\\n' "$*" >> "{log}"
"""


class XSession(TrayHosts):
    """Xvfb on a free display number, a window manager, optionally a tray host, in a
    temporary folder.

    Attributes: display (":N"), env (for every process of the session), tmp (the
    session's folder), procs (its Processes), xdg_open_log (addresses the fake
    xdg-open was given)."""

    # The window managers a session can run, and how each is started.
    WINDOW_MANAGERS = {
        "openbox": ["openbox", "--sm-disable"],
        "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    }

    def __init__(self, name="xsession", trayer=False, notifier=False, wm="openbox",
                 screen=DEFAULT_SCREEN, keep=None):
        self.name = name
        self.want_trayer = trayer
        self.want_notifier = notifier
        self.wm_name = wm
        self.screen = screen
        # Keep the folder (logs, screenshots) for a look after the run.
        self.keep = keep if keep is not None else bool(os.environ.get("XSESSION_KEEP"))
        self.tmp = None
        self.display = None
        self.env = None
        self.procs = None
        self.xvfb = self.wm = self.trayer = self.bus = self.panel = None
        self._clipboard_owner = None

    @classmethod
    def for_class(cls, test_class, **kwargs):
        """Starts a session for a unittest class; class cleanup closes it."""
        session = cls(name=test_class.__name__, **kwargs)
        test_class.addClassCleanup(session.close)
        session.open()
        return session

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        self.close()

    # --- life cycle ------------------------------------------------------------------

    def open(self):
        self.tmp = tempfile.mkdtemp(prefix=f"e2e-{self.name}-")
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def _start(self):
        home = self.path("home")
        runtime = self.path("runtime")
        bin_dir = self.path("bin")
        logs = self.path("logs")
        for d in (home, runtime, bin_dir, logs):
            os.makedirs(d, mode=0o700, exist_ok=True)
        self.xdg_open_log = self.path("xdg-open.log")
        fake = os.path.join(bin_dir, "xdg-open")
        with open(fake, "w") as f:
            f.write(FAKE_XDG_OPEN.replace("{log}", self.xdg_open_log))
        os.chmod(fake, 0o755)

        env = {
            k: v
            for k, v in os.environ.items()
            if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "QT_", "SESSION_MANAGER"))
            and k not in ("DISPLAY", "XAUTHORITY", "DESKTOP_SESSION", "WINDOWID")
        }
        env.update(
            HOME=home,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_STATE_HOME=os.path.join(home, ".local", "state"),
            XDG_RUNTIME_DIR=runtime,
            PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            QT_QPA_PLATFORM="xcb",
            NO_AT_BRIDGE="1",
        )
        env.setdefault("LANG", "C.UTF-8")
        self.env = env
        self.procs = Processes(env, logs)

        self._start_xvfb()
        self.env["DISPLAY"] = self.display
        if self.want_notifier:
            self.start_session_bus()  # before the window manager, which may use it
        self.wm = self.start(self.WINDOW_MANAGERS[self.wm_name], name=self.wm_name)
        wait_until(self._wm_ready, timeout=15, message=f"{self.wm_name} manages the screen")
        if self.want_trayer:
            self.start_trayer()
        if self.want_notifier:
            self.start_notifier_host()

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = self.procs.start(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset"],
                name="Xvfb",
                pass_fds=(write_fd,),
            )
            os.close(write_fd)
            write_fd = -1
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_fd], [], [], max(left, 0))
                if not ready:
                    raise WaitTimeout("Xvfb did not report its display number within 15 s")
                chunk = os.read(read_fd, 64)
                if not chunk:
                    raise RuntimeError("Xvfb ended at start:\n" + self.procs.log(self.xvfb))
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id #" in out.stdout

    def kill_display(self):
        """Ends the X server at once, as when it crashes or its session ends; every X
        client of the session then loses its display."""
        self.xvfb.kill()
        self.xvfb.wait(timeout=10)

    def preserve(self):
        """Keeps the session's folder (logs, screenshots) after close, and says where."""
        self.keep = True
        return self.tmp

    def close(self):
        if self.procs:
            self.procs.stop_all()
        if self.tmp and os.path.isdir(self.tmp):
            if self.keep:
                print(f"[xsession] kept {self.tmp}")
            else:
                shutil.rmtree(self.tmp, ignore_errors=True)
        self.procs = None

    # --- processes -------------------------------------------------------------------

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start(self, argv, name=None, env=None, **popen):
        """Starts a process of this session (see Processes.start)."""
        return self.procs.start(argv, name=name, env=env, **popen)

    def stop(self, proc, timeout=5.0):
        return self.procs.stop(proc, timeout)

    def log(self, proc_or_name):
        return self.procs.log(proc_or_name)

    def alive(self, proc):
        """True while `proc` runs; fails with its output once it has ended."""
        if proc.poll() is not None:
            raise AssertionError(f"{proc.name} ended with code {proc.returncode}; its output:\n"
                                 + self.log(proc))
        return True

    def wait_exit(self, proc, timeout=10.0):
        """Waits until `proc` has ended by itself; returns its exit code."""
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"{proc.name} (pid {proc.pid}) still runs after {timeout:g} s")

    def run(self, argv, check=True, timeout=10.0, input=None):
        """Runs a short command in the session's environment; returns CompletedProcess."""
        result = subprocess.run(
            [str(a) for a in argv],
            env=self.env,
            input=input,
            capture_output=True,
            timeout=timeout,
        )
        result.stdout = result.stdout.decode("utf-8", "replace")
        result.stderr = result.stderr.decode("utf-8", "replace")
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    # --- windows and input (xdotool) ---------------------------------------------------

    def xdotool(self, *args, check=True, timeout=10.0):
        return self.run(["xdotool", *args], check=check, timeout=timeout).stdout

    def find_windows(self, name=None, pid=None, class_name=None, visible=True):
        """Ids of the windows matching every condition given (name matched whole)."""
        args = ["search"]
        if visible:
            args.append("--onlyvisible")
        args.append("--all")
        if pid is not None:
            args += ["--pid", str(pid)]
        if name is not None:
            args += ["--name", "^" + _ere_escape(name) + "$"]
        if class_name is not None:
            args += ["--class", "^" + _ere_escape(class_name) + "$"]
        if pid is not None and name is None and class_name is None:
            args += ["--name", ""]  # xdotool needs a pattern; the empty one matches all
        out = self.xdotool(*args, check=False)
        return [int(line) for line in out.split()]

    def wait_window(self, name=None, pid=None, class_name=None, timeout=20.0, proc=None):
        """Polls until a mapped window matches (xdotool's --sync has no bound); its id.
        With `proc`, fails at once, with the process's output, when it has ended."""
        what = ", ".join(
            f"{k}={v!r}" for k, v in (("name", name), ("pid", pid), ("class", class_name)) if v
        )

        def found():
            if proc is not None:
                self.alive(proc)
            return self.find_windows(name=name, pid=pid, class_name=class_name)

        return wait_until(found, timeout=timeout, message=f"window {what} mapped")[0]

    def active_window(self):
        out = self.xdotool("getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else None

    def activate(self, wid, timeout=5.0):
        """Gives `wid` the focus: windowactivate --sync, retried once (openbox refuses
        activation for a moment after start), then polls until it is the active window."""
        for attempt in (1, 2):
            try:
                self.xdotool("windowactivate", "--sync", str(wid), timeout=timeout)
                wait_until(lambda: self.active_window() == wid, timeout=timeout,
                           message=f"window {wid} active")
                return
            except (subprocess.TimeoutExpired, RuntimeError, WaitTimeout):
                if attempt == 2:
                    raise

    def activate_and_settle(self, wid, quiet=1.0, timeout=10.0):
        """Gives `wid` the focus and waits until it has kept it for `quiet` seconds,
        taking it back when another window takes it meanwhile: a window another start
        has just shown may be activated by its program or the window manager a moment
        after it is mapped, later than an activation the test made at once."""
        deadline = time.monotonic() + timeout
        while True:
            self.activate(wid)
            since = time.monotonic()
            while self.active_window() == wid:
                if time.monotonic() - since >= quiet:
                    return
                time.sleep(0.05)
            if time.monotonic() >= deadline:
                raise WaitTimeout(f"window {wid} keeps the focus for {quiet:g} s: "
                                  f"not true after {timeout:g} s")

    def key(self, *keys, delay_ms=12):
        """Types key combinations (xdotool names: "F8", "ctrl+v") with XTest, to the
        window that has the focus. `delay_ms` is the pause between two of them."""
        self.xdotool("key", "--delay", str(delay_ms), *keys)

    def type_text(self, text, delay_ms=12):
        """Types `text` into the focused window. Keep to characters of the keyboard map:
        xdotool remaps a spare key for others, and Qt misses that now and then."""
        self.xdotool("type", "--delay", str(delay_ms), "--", text)

    def key_down(self, *keys):
        self.xdotool("keydown", *keys)

    def key_up(self, *keys):
        self.xdotool("keyup", *keys)

    def pointer(self):
        """The mouse pointer's position on the screen."""
        out = self.xdotool("getmouselocation", "--shell")
        v = dict(line.split("=", 1) for line in out.split())
        return int(v["X"]), int(v["Y"])

    def move_pointer(self, x, y, window=None):
        """Moves the pointer to (x, y): screen coordinates, or relative to `window`, and
        waits until it is there. (xdotool's --sync waits forever for a pointer that
        already stands there.)"""
        if window is not None:
            left, top, _, _ = self.geometry(window)
            x, y = left + x, top + y
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1, window=None):
        """Clicks at (x, y): screen coordinates, or relative to `window` when given."""
        self.move_pointer(x, y, window)
        self.xdotool("click", str(button))

    def click_window(self, wid, button=1, x=None, y=None):
        """Clicks inside window `wid`, in its middle unless x and y are given."""
        if x is None or y is None:
            _, _, width, height = self.geometry(wid)
            x, y = width // 2, height // 2
        self.click(x, y, button=button, window=wid)

    def double_click(self, wid):
        """Two clicks of the left button in the middle of `wid`, as quick as a user's."""
        _, _, width, height = self.geometry(wid)
        self.move_pointer(width // 2, height // 2, window=wid)
        self.xdotool("click", "--repeat", "2", "--delay", "80", "1")

    def mouse_down(self, button=1):
        self.xdotool("mousedown", str(button))

    def mouse_up(self, button=1):
        self.xdotool("mouseup", str(button))

    def geometry(self, wid):
        """(x, y, width, height) of a window, x and y on the screen. From xwininfo:
        xdotool getwindowgeometry counts a frame's offset twice under openbox."""
        out = self.run(["xwininfo", "-id", str(wid)]).stdout
        v = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", out, re.M))
        return (int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"]),
                int(v["Width"]), int(v["Height"]))

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the window manager's frame around `wid`; zeros
        for a window it does not frame."""
        out = self.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False).stdout
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))

    def outer_geometry(self, wid):
        """(x, y, width, height) of `wid` with its frame, x and y on the screen."""
        x, y, width, height = self.geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return (x - left, y - top, left + width + right, top + height + bottom)

    def work_area(self):
        """(x, y, width, height): the screen less what panels keep for themselves."""
        out = self.run(["xprop", "-root", "_NET_WORKAREA"]).stdout
        return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4])

    def off_centre(self, wid):
        """How far the middle of `wid` with its frame stands from the work area's, in
        pixels: (right, down)."""
        x, y, width, height = self.outer_geometry(wid)
        ax, ay, aw, ah = self.work_area()
        return (x + width / 2 - (ax + aw / 2), y + height / 2 - (ay + ah / 2))

    def wait_centred(self, wid, timeout=10.0):
        """Waits until `wid` with its frame stands in the middle of the work area, to a
        pixel or two (halves round): the frame comes some time after the window shows."""
        wait_until(lambda: max(map(abs, self.off_centre(wid))) <= 1.5, timeout=timeout,
                   message=f"window {wid} centred with its frame (off by {self.off_centre(wid)})")

    def window_name(self, wid):
        return self.xdotool("getwindowname", str(wid)).rstrip("\n")

    def window_exists(self, wid):
        return self.run(["xwininfo", "-id", str(wid)], check=False).returncode == 0

    def colours(self, left, top, width=1, height=1):
        """The screen's pixels in a rectangle, row by row, each as (r, g, b)."""
        data = subprocess.run(["import", "-window", "root", "-crop",
                               f"{width}x{height}+{left}+{top}", "+repage", "-depth", "8",
                               "ppm:-"], env=self.env, capture_output=True, timeout=30,
                              check=True).stdout
        _, _, pixels = _read_ppm(data)
        return [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 3)]

    # --- clipboard (xclip) -------------------------------------------------------------

    def clipboard_read(self, selection="clipboard", target="UTF8_STRING"):
        """The selection's text, or None when nobody owns it or it has no such target."""
        result = subprocess.run(
            ["xclip", "-o", "-selection", selection, "-t", target],
            env=self.env, capture_output=True, timeout=10,
        )
        if result.returncode != 0:
            return None
        return result.stdout.decode("utf-8", "replace")

    def clipboard_write(self, text, selection="clipboard", target="UTF8_STRING"):
        """Makes an xclip process of the session own the selection with `text` (str, as
        UTF-8, or bytes) offered as `target` alone; returns once a reader gets it. The
        owner ends by itself when another client takes the selection, else when the
        session closes."""
        if self._clipboard_owner is not None:
            self.stop(self._clipboard_owner)
        owner = self.start(
            ["xclip", "-quiet", "-i", "-selection", selection, "-t", target],
            name="xclip-owner",
            stdin=subprocess.PIPE,
        )
        data = text.encode("utf-8") if isinstance(text, str) else text
        owner.stdin.write(data)
        owner.stdin.close()
        self._clipboard_owner = owner
        def offered():
            result = subprocess.run(["xclip", "-o", "-selection", selection, "-t", target],
                                    env=self.env, capture_output=True, timeout=10)
            return result.returncode == 0 and result.stdout == data

        wait_until(offered, timeout=10, message="xclip owns the clipboard")
        return owner

    # --- pictures ----------------------------------------------------------------------

    def screenshot(self, dest=None):
        """Saves the whole screen as PNG; returns the file's path."""
        if dest is None:
            dest = self.path("logs", f"screen-{time.strftime('%H%M%S')}-{time.monotonic_ns()}.png")
        self.run(["import", "-window", "root", dest], timeout=30)
        return dest


def _read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM picture with 8-bit samples."""
    fields, end = [], 2
    while len(fields) < 3:
        m = re.compile(rb"\s*(#[^\n]*\n\s*)*(\d+)").match(data, end)
        fields.append(int(m.group(2)))
        end = m.end()
    width, height, top = fields
    if top != 255:
        raise ValueError(f"a PPM picture with samples up to {top}, not 8-bit ones")
    return width, height, data[end + 1:end + 1 + 3 * width * height]
