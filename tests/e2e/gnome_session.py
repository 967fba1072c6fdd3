"""A headless GNOME Wayland session (gnome-shell 48 with its XWayland and portals) in a
Debian 13 root made by gnome/make-root.sh, for the end-to-end tests on Wayland.

    with GnomeSession(root, log_dir) as s:
        target = s.spawn(["python3", "/tmp/gtk4_target.py", title, record])
        s.key("F8")

The session runs in namespaces of its own: a network namespace (its XWayland is :0 and
must not meet the other tests' Xvfb displays, whose sockets are abstract and so are per
network namespace), a mount namespace (what the root needs mounted exists only there)
and a PID namespace whose first process dies with this one (PR_SET_PDEATHSIG): a test
ended by ctest's timeout takes every process of its session with it, and with the last
of them the mounts go. Mounts of the root left by anything else are undone at the start.

Input comes through mutter's own org.gnome.Mutter.RemoteDesktop (no consent asked) and
the accessibility bus shows which GTK dialog is up and what has its focus: both through
gnome/session_driver.py, a process inside the session that this one talks to.
"""

import ctypes
import glob
import json
import os
import select
import shutil
import signal
import subprocess
import time

from waits import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
RUNTIME_DIR = "/run/user/0"
HOME = "/tmp/home"  # of the session and its programs, in the session's own /tmp
WAYLAND_DISPLAY = "wayland-0"
MONITOR = (1280, 800)
BTN_LEFT = 272  # evdev's, as mutter takes buttons
START_BOUND = 60.0  # gnome-shell starts in seconds; a loaded machine takes longer
DRIVER_BOUND = 30.0  # a request of the driver's (a screenshot takes the longest)

# Settings for a session that a test drives: no hot corner to open the overview when the
# pointer passes, no animations to wait for, no blank screen or lock in a long run, no
# banner ("logged in as a privileged user") over the windows.
SETTINGS = [
    ("org.gnome.desktop.interface", "enable-hot-corners", "false"),
    ("org.gnome.desktop.interface", "enable-animations", "false"),
    ("org.gnome.desktop.session", "idle-delay", "\"uint32 0\""),
    ("org.gnome.desktop.screensaver", "lock-enabled", "false"),
    ("org.gnome.desktop.notifications", "show-banners", "false"),
]

SHORTCUTS_DIALOG = "Add Keyboard Shortcuts"
REMOTE_DESKTOP_DIALOG = "Remote Desktop"
CONSENT_DIALOGS = (SHORTCUTS_DIALOG, REMOTE_DESKTOP_DIALOG)
ALLOW_INTERACTION = "Allow Remote Interaction"  # the remote desktop dialog's switch


def _die_with_parent():
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def mounts_under(root):
    """Mount points at or under `root` in this mount namespace, deepest first."""
    root = os.path.realpath(root)
    points = []
    with open("/proc/self/mountinfo") as f:
        for line in f:
            point = line.split()[4].replace("\\040", " ")
            if point == root or point.startswith(root + "/"):
                points.append(point)
    return sorted(points, key=len, reverse=True)


def unmount_under(root):
    for point in mounts_under(root):
        if subprocess.run(["umount", point], stderr=subprocess.DEVNULL).returncode:
            subprocess.run(["umount", "-l", point], stderr=subprocess.DEVNULL)


class SessionError(RuntimeError):
    pass


class GnomeSession:
    def __init__(self, root, log_dir, size=MONITOR):
        self.root = os.path.realpath(root)
        self.log_dir = log_dir
        self.size = size
        self.home = HOME
        self.init = None  # unshare, whose child is the session's first process
        self.pid1 = None  # that child, by its id outside
        self.env = None
        self.driver = None
        self._spawned = []

    # --- start and end ------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        os.makedirs(self.log_dir, exist_ok=True)
        unmount_under(self.root)
        started = time.monotonic()
        r = self.root
        settings = "; ".join(f"gsettings set {s} {k} {v}" for s, k, v in SETTINGS)
        inside = (
            "mkdir -p /run/dbus && dbus-daemon --system --fork && "
            f"mkdir -p -m 700 {RUNTIME_DIR} && export XDG_RUNTIME_DIR={RUNTIME_DIR} && "
            f"{settings} && env > /run/session.env && "
            f"exec gnome-shell --headless --wayland --wayland-display {WAYLAND_DISPLAY} "
            f"--virtual-monitor {self.size[0]}x{self.size[1]}")
        # Mounted in the session's own mount namespace: they go when it ends. No seats
        # directory in run: gnome-shell would ask logind for one. A /tmp of its own: no
        # X socket or lock of an earlier session is found there, and the home in it
        # starts empty (GNOME keeps what was consented to in the home: the shortcuts in
        # dconf, the remote desktop's restore data in the permission store).
        outside = (
            "set -e; "
            f"mount -t proc proc {r}/proc; "
            f"mount --rbind /sys {r}/sys; mount --make-rslave {r}/sys; "
            f"mount --bind /dev {r}/dev; mount --bind /dev/pts {r}/dev/pts; "
            f"mount -t tmpfs -o mode=755 tmpfs {r}/run; "
            f"mount -t tmpfs -o mode=1777 tmpfs {r}/tmp; "
            f"mkdir -m 1777 {r}/tmp/.X11-unix; mkdir -m 700 {r}{self.home}; "
            f"exec chroot {r} env -i PATH={PATH} HOME={self.home} LANG=C.UTF-8 "
            "XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland "
            f"dbus-run-session -- sh -c '{inside}'")
        self._shell_log = open(os.path.join(self.log_dir, "gnome-shell.log"), "ab")
        self.init = subprocess.Popen(
            ["unshare", "--pid", "--fork", "--kill-child", "--mount", "--net",
             "--propagation", "private", "sh", "-c", outside],
            stdin=subprocess.DEVNULL, stdout=self._shell_log, stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent)
        self.pid1 = wait_until(self._first_child, timeout=10, message="the session's first process")
        # The session's own view of its files (its /run is in its mount namespace only).
        self.fs = f"/proc/{self.pid1}/root"
        auth = wait_until(self._xwayland_auth, timeout=START_BOUND,
                          message="gnome-shell starts with its XWayland (see gnome-shell.log)")
        wait_until(lambda: os.path.exists(self.inside(RUNTIME_DIR, WAYLAND_DISPLAY)),
                   timeout=START_BOUND, message="gnome-shell's Wayland socket")
        self.env = self._session_env(auth)
        self._start_driver()
        # It shows the overview once started up; Escape leaves it.
        wait_until(lambda: self.request("overview"), timeout=START_BOUND,
                   message="the shell starts up into the overview")
        self.key("Escape")
        wait_until(lambda: not self.request("overview"), timeout=10,
                   message="the overview closes")
        self.start_seconds = time.monotonic() - started

    def _first_child(self):
        self._check_alive()
        try:
            with open(f"/proc/{self.init.pid}/task/{self.init.pid}/children") as f:
                children = f.read().split()
        except FileNotFoundError:
            return None
        if not children:
            return None
        pid = int(children[0])
        # The child has chrooted once its root is the session's root.
        try:
            return pid if os.path.samefile(f"/proc/{pid}/root", self.root) else None
        except (FileNotFoundError, PermissionError):
            return None

    def _check_alive(self):
        if self.init.poll() is not None:
            raise SessionError(f"the session ended (exit code {self.init.returncode}): "
                               f"{self.shell_log()[-3000:]}")

    def _xwayland_auth(self):
        self._check_alive()
        found = glob.glob(self.inside(RUNTIME_DIR, ".mutter-Xwaylandauth.*"))
        return found and found[0][len(self.fs):]

    def _session_env(self, auth):
        env = {}
        with open(self.inside("run", "session.env"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                env[key] = value
        return {
            "PATH": PATH, "HOME": self.home, "LANG": "C.UTF-8",
            "DBUS_SESSION_BUS_ADDRESS": env["DBUS_SESSION_BUS_ADDRESS"],
            "XDG_RUNTIME_DIR": RUNTIME_DIR, "WAYLAND_DISPLAY": WAYLAND_DISPLAY,
            "DISPLAY": ":0", "XAUTHORITY": auth,
            "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
        }

    def _start_driver(self):
        shutil.copy(os.path.join(HERE, "gnome", "session_driver.py"),
                    self.path("/tmp/tail-session-driver.py"))
        log = open(os.path.join(self.log_dir, "session-driver.log"), "ab")
        self.driver = self.spawn(["python3", "/tmp/tail-session-driver.py"],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                                 bufsize=0)  # unbuffered: select() sees every line
        log.close()
        self._answer("the session driver starts", START_BOUND)

    def close(self):
        """Ends every process of the session, then makes sure nothing stays mounted."""
        for pipe in (self.driver.stdin, self.driver.stdout) if self.driver else ():
            try:
                pipe.close()
            except OSError:
                pass
        if self.init and self.init.poll() is None:
            if self.pid1:
                # The first process of a PID namespace takes every other one with it.
                try:
                    os.kill(self.pid1, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.init.kill()
        for proc in [self.init, *self._spawned]:
            if proc:
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
        if getattr(self, "_shell_log", None):
            self._shell_log.close()
        # Its mount namespace went with its last process; only a mount made outside it
        # can be left.
        wait_until(lambda: not mounts_under(self.root) or unmount_under(self.root),
                   timeout=10, message="nothing of the session stays mounted")

    # --- processes ----------------------------------------------------------------------

    def inside(self, *parts):
        """A path of the session's files as this process reaches them (its /run and /tmp
        are in its mount namespace only)."""
        return os.path.join(self.fs, *(p.lstrip("/") for p in parts))

    path = inside

    def _enter(self):
        return ["nsenter", "-t", str(self.pid1), "--mount", "--net", "--pid"]

    def spawn(self, argv, env=None, name=None, **popen):
        """Starts `argv` in the session (chrooted, the session's environment plus `env`);
        its output goes to <log_dir>/<name>.log unless `popen` redirects it."""
        full = dict(self.env)
        full.update(env or {})
        command = self._enter() + ["chroot", self.root, "env", "-i"] + [
            f"{k}={v}" for k, v in full.items()] + [str(a) for a in argv]
        name = name or os.path.basename(str(argv[1] if argv[0] == "python3" else argv[0]))
        log = None
        if "stdout" not in popen:
            log = open(os.path.join(self.log_dir, name + ".log"), "ab")
            popen.update(stdout=log, stderr=popen.get("stderr", subprocess.STDOUT))
        popen.setdefault("stdin", subprocess.DEVNULL)
        try:
            proc = subprocess.Popen(command, start_new_session=True, **popen)
        finally:
            if log:
                log.close()
        proc.name = name
        self._spawned.append(proc)
        return proc

    @staticmethod
    def _children(pid):
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                return [int(c) for c in f.read().split()]
        except FileNotFoundError:
            return []

    def log(self, name):
        try:
            with open(os.path.join(self.log_dir, name + ".log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def shell_log(self):
        return self.log("gnome-shell")

    def stop(self, proc, timeout=5.0):
        """Ends a spawned process: SIGTERM to the program itself (nsenter, its parent
        here, does not pass signals on), SIGKILL after `timeout` s."""
        if proc.poll() is None:
            for pid in self._children(proc.pid):
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            try:
                proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(timeout=timeout)
        return proc.returncode

    def x(self, argv, check=True):
        """Runs an X tool of this machine (xdotool, xprop) against the session's XWayland."""
        env = {"PATH": os.environ.get("PATH", PATH), "DISPLAY": ":0",
               "XAUTHORITY": self.root + self.env["XAUTHORITY"]}
        return subprocess.run(self._enter() + ["env", "-i"] + [f"{k}={v}" for k, v in env.items()]
                              + list(argv), capture_output=True, text=True, check=check)

    def x_clipboard_write(self, text):
        """Takes the X CLIPBOARD with `text` as an X program does (xclip, kept running to
        serve it until the session ends); returns once it is served."""
        env = {"DISPLAY": ":0", "XAUTHORITY": self.root + self.env["XAUTHORITY"]}
        owner = subprocess.Popen(self._enter() + ["env"] + [f"{k}={v}" for k, v in env.items()]
                                 + ["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        owner.stdin.write(text.encode("utf-8"))
        owner.stdin.close()
        self._spawned.append(owner)
        wait_until(lambda: self.x(["xclip", "-o", "-selection", "clipboard"],
                                  check=False).stdout == text,
                   timeout=10, message="xclip serves the X clipboard")
        return owner

    def x_windows(self, name):
        """Ids of the shown X windows whose title is exactly `name`."""
        out = self.x(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], check=False)
        return [int(w) for w in out.stdout.split()]

    # --- the driver: input, screenshots, dialogs ------------------------------------------

    def request(self, op, **args):
        self.driver.stdin.write((json.dumps(dict(op=op, **args)) + "\n").encode())
        self.driver.stdin.flush()
        answer = self._answer(op, DRIVER_BOUND)
        if "error" in answer:
            raise SessionError(f"{op}: {answer['error']}")
        return answer["ok"]

    def _answer(self, what, timeout):
        """The driver's next line, within `timeout` s: a hung session fails the test
        instead of holding it until ctest's timeout."""
        ready, _, _ = select.select([self.driver.stdout], [], [], timeout)
        line = self.driver.stdout.readline() if ready else b""
        if not line:
            raise SessionError(f"{what}: the session driver {'ended' if ready else 'hung'}: "
                               + self.log("session-driver")[-3000:])
        return json.loads(line)

    def press(self, keysym):
        self.request("keysym", name=keysym, pressed=True)

    def release(self, keysym):
        self.request("keysym", name=keysym, pressed=False)

    def key(self, keysym):
        self.press(keysym)
        self.release(keysym)

    def chord(self, keysyms):
        """Presses the keys in order and releases them the other way round."""
        for k in keysyms:
            self.press(k)
        for k in reversed(keysyms):
            self.release(k)

    def move_to(self, x, y):
        """The pointer to (x, y) on the monitor: into the top left corner first (motion
        stops at the edge), then from there."""
        self.request("motion", dx=-4 * self.size[0], dy=-4 * self.size[1])
        self.request("motion", dx=x, dy=y)

    def click(self, x=None, y=None, button=BTN_LEFT):
        if x is not None:
            self.move_to(x, y)
        self.request("button", button=button, pressed=True)
        self.request("button", button=button, pressed=False)

    def screenshot(self, path):
        """The whole monitor as a PNG at `path` (a path of this process)."""
        inner = f"/tmp/tail-shot-{os.getpid()}-{time.monotonic_ns()}.png"
        self.request("screenshot", path=inner)
        shutil.move(self.path(inner), path)
        return path

    def windows(self):
        """The GTK programs' accessible windows: {"program", "title", "active", and for
        the active one "focus" ({"role", "name"}) and "toggles" ({name: checked})}."""
        return self.request("windows")

    def active_window(self):
        return next((w for w in self.windows() if w["active"]), None)

    # --- the consent dialogs ------------------------------------------------------------
    # Both are GTK windows that take the keyboard focus when they show: Settings' "Add
    # Keyboard Shortcuts" (for the GlobalShortcuts portal) and the portal's "Remote
    # Desktop" (its "Allow Remote Interaction" switch off, Share greyed out until it is
    # on). They are answered with keys only, Tab from widget to widget, each step read
    # back from the accessibility bus before the next: a key sent too early or into the
    # wrong widget fails here by name instead of answering something else.

    def dialog(self, title):
        """The dialog titled `title` while it has the focus, else None."""
        w = self.active_window()
        return w if w and w["title"] == title else None

    def dialogs(self):
        """The titles of the consent dialogs that show now."""
        return [w["title"] for w in self.windows() if w["title"] in CONSENT_DIALOGS]

    def wait_dialog(self, title, timeout=20.0):
        return wait_until(lambda: self.dialog(title), timeout=timeout,
                          message=f"the {title!r} dialog shows with the focus "
                                  f"(the active window: {self._active_title()!r})")

    def _active_title(self):
        w = self.active_window()
        return w and w["title"]

    def _focus(self, title, role, name):
        """Tabs through the dialog until the widget `name` has the focus."""
        seen = []
        for _ in range(16):
            focus = self.wait_dialog(title)["focus"]
            if focus == {"role": role, "name": name}:
                return
            seen.append(focus)
            self.key("Tab")
            wait_until(lambda: (d := self.dialog(title)) and d["focus"] != focus,
                       timeout=5, message=f"Tab moves the focus in {title!r} from {focus}")
        raise AssertionError(f"no {role} {name!r} in {title!r}; the focus went {seen}")

    def _activate(self, title, role, name):
        self._focus(title, role, name)
        self.key("space")

    def _wait_gone(self, title):
        wait_until(lambda: title not in self.dialogs(), timeout=10,
                   message=f"the {title!r} dialog closes")

    def answer_shortcuts_dialog(self, accept=True):
        title = SHORTCUTS_DIALOG
        self.wait_dialog(title)
        self._activate(title, "button", "Add" if accept else "Cancel")
        self._wait_gone(title)

    def answer_remote_desktop_dialog(self, accept=True):
        title = REMOTE_DESKTOP_DIALOG
        if accept:
            self._focus(title, "check box", ALLOW_INTERACTION)
            if not self.dialog(title)["toggles"][ALLOW_INTERACTION]:
                self.key("space")
                wait_until(lambda: (d := self.dialog(title)) and d["toggles"][ALLOW_INTERACTION],
                           timeout=5, message=f"{ALLOW_INTERACTION!r} switched on")
            self._activate(title, "button", "Share")
        else:
            self._activate(title, "button", "Cancel")
        self._wait_gone(title)
