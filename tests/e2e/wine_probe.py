"""A Windows probe program run under a private Wine prefix, for the agreement tests
that hold the Linux program's functions against Windows' own. The prefix's server is
started, and ended, by the test; the locale makes the ANSI code page 936."""

import os
import subprocess

import wine_session


class WineProbe:
    def __init__(self, tmp, probe, timeout=300):
        wine_session.ensure_locale()
        self.probe = probe
        self.timeout = timeout
        locale = wine_session.LOCALE
        self.env = dict(os.environ, WINEPREFIX=os.path.join(tmp, "wineprefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG=locale, LC_ALL=locale)
        self.env.pop("DISPLAY", None)
        self.server = subprocess.Popen(["wineserver", "--foreground", "--persistent"],
                                       env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)

    def run(self, *args):
        """Runs the probe with `args`; the CompletedProcess, output captured as bytes."""
        return subprocess.run(["wine", self.probe, *args], env=self.env, capture_output=True,
                              timeout=self.timeout)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=30, check=False)
        try:
            self.server.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
