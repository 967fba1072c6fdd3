"""A private X session running Windows programs under Wine: a fresh WINEPREFIX per
session, WINEDEBUG=-all, no .NET or HTML installers, the zh_CN.UTF-8 locale (ANSI code
page 936, Chinese fonts), and a wineserver started by the session in the foreground,
so that it too is ended by its id; `wineserver -k` ends the prefix's own helper
processes first.

    with WineSession() as w:
        app = w.start_exe(exe, [arg], name="app")
        wid = w.wait_window(name=TITLE, proc=app)
"""

import os
import subprocess

from waits import wait_until
from x_session import XSession


LOCALE = "zh_CN.UTF-8"


def ensure_locale(name=LOCALE):
    """Generates the locale with localedef when it is missing (needs root)."""
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    wanted = name.lower().replace("utf-8", "utf8")
    if any(line.lower() == wanted for line in have):
        return
    lang, charset = name.split(".")
    result = subprocess.run(["localedef", "-i", lang, "-f", charset, name],
                            capture_output=True, text=True)
    if result.returncode not in (0, 1):  # 1: generated with warnings
        raise RuntimeError(f"cannot generate the {name} locale (localedef: "
                           f"{result.stderr.strip()}); run as root or install locales-all")


def windows_path(path):
    """A Unix path as the Wine programs see it, through the Z: drive of a new prefix."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineSession(XSession):
    BOOT_TIMEOUT = 120.0  # a first boot takes about 10 s; a loaded CI machine more
    # Wine takes the size of trayer's panel once, when it embeds an icon, and never again:
    # a panel that only grows to the icon's width afterwards leaves the icon outside it
    # in Wine's view, unpainted and deaf to the mouse. A panel of fixed width never grows.
    TRAYER_WIDTH = ("--widthtype", "pixel", "--width", "96")

    def __init__(self, name="winesession", dpi=None, **kwargs):
        """dpi: the screen's dots per inch as Wine reports them (96 when not given)."""
        super().__init__(name=name, **kwargs)
        self.dpi = dpi
        self.wineserver = None

    def _start(self):
        ensure_locale()
        super()._start()
        self.env.update(
            WINEPREFIX=self.path("wineprefix"),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml=",
            LANG=LOCALE,
            LC_ALL=LOCALE,
        )
        self.env.pop("WINELOADER", None)
        self.env.pop("WINESERVER", None)
        # Foreground and persistent: the session owns it and ends it by its id.
        self.wineserver = self.start(["wineserver", "--foreground", "--persistent"],
                                     name="wineserver")
        boot = self.start(["wineboot", "--init"], name="wineboot")
        code = self.wait_exit(boot, timeout=self.BOOT_TIMEOUT)
        if code != 0:
            raise RuntimeError(f"wineboot failed ({code}):\n{self.log(boot)}")
        if self.dpi:
            self.set_dpi(self.dpi)

    def set_dpi(self, dpi):
        """Sets the DPI that programs started from now on see. Wine 8 reads the user's
        LogPixels (HKCU\\Control Panel\\Desktop) and, only where that is missing, the
        machine's (HKEY_CURRENT_CONFIG\\Software\\Fonts, 96 in a new prefix): with 120 in
        the first and 144 in the second, GetDeviceCaps, GetDpiForSystem and
        GetDpiForWindow all gave 120."""
        reg = self.start(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v",
                          "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"], name="reg")
        if self.wait_exit(reg, timeout=60) != 0:
            raise RuntimeError(f"cannot set LogPixels:\n{self.log(reg)}")

    def start_exe(self, exe, args=(), name=None, **popen):
        """Starts a Windows program of the session under Wine."""
        return self.start(["wine", exe, *args], name=name or os.path.basename(exe), **popen)

    def close(self):
        if self.procs and self.wineserver is not None and self.wineserver.poll() is None:
            # The programs of the tests are ended by their id first, then Wine's own
            # helpers (services, explorer) by the server, then the server by its id.
            for proc in reversed(self.procs.running()):
                if proc is not self.wineserver and proc not in (self.xvfb, self.wm, self.trayer):
                    self.stop(proc)
            try:
                subprocess.run(["wineserver", "-k"], env=self.env, timeout=15,
                               capture_output=True)
            except subprocess.TimeoutExpired:
                pass
            wait_until(lambda: self.wineserver.poll() is not None, timeout=10,
                       message="wineserver ends after -k")
        super().close()
