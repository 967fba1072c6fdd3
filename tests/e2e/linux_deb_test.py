#!/usr/bin/env python3
"""End-to-end test of the Debian package: unpacked into a throw-away root (dpkg -x),
it holds the programs, the skin and the desktop entry but no data folder, and the
program started by its desktop entry's Exec command (as a menu or, the entry copied
to ~/.config/autostart, the log-in starts it) pastes and saves into the user's data
home ($XDG_DATA_HOME/xinglu-tail/brisvan), skinned from its own skin folder.

    linux_deb_test.py --deb <build>/dist/xinglu-tail_<version>_amd64.deb
                      --target <build>/tests/targets/tail-target [-v]
"""

import argparse
import configparser
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

import linux_program
import package_cases
from app_defs import APP_TITLE, DATA_FOLDER, DATA_HOME_FOLDER, SKIN_FILE, SKIN_LIBRARY

DEB = None
PROGRAM = linux_program.LinuxProgram()
LIB = "usr/lib/xinglu-tail"


def desktop_entry(root):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str  # keys are case-sensitive
    # Named by the program's id, as the desktop portals ask: the only entry.
    entries = glob.glob(os.path.join(root, "usr/share/applications/*.desktop"))
    assert len(entries) == 1 and re.fullmatch(r"([A-Za-z]\w*\.){2,}\w+\.desktop",
                                               os.path.basename(entries[0])), entries
    entry.read(entries[0], encoding="utf-8")
    return entry["Desktop Entry"]


class LinuxDebTest(package_cases.PackageCases, unittest.TestCase):
    program = PROGRAM

    def test_installed_it_runs_from_its_menu_entry_and_keeps_its_texts_in_the_data_home(self):
        root = tempfile.mkdtemp(prefix="root-", dir=self.x.tmp)
        subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
        for path in ("xinglu-tail", "xinglu-tail-web", f"skin/{SKIN_LIBRARY}.so",
                     f"skin/{SKIN_FILE}"):
            self.assertTrue(os.path.isfile(os.path.join(root, LIB, path)), path)
        self.assertFalse(os.path.exists(os.path.join(root, LIB, DATA_FOLDER)))
        for size in (16, 24, 32, 48):
            self.assertTrue(os.path.isfile(os.path.join(
                root, f"usr/share/icons/hicolor/{size}x{size}/apps/xinglu-tail.png")), size)

        entry = desktop_entry(root)
        self.assertEqual(entry["Name"], APP_TITLE)
        self.assertEqual(entry["Icon"], "xinglu-tail")
        # Users copy the entry to ~/.config/autostart to start the program at log-in:
        # nothing in it may hide it there, limit it to some desktops or tie it to a
        # working folder (it is started below from an unrelated one).
        for key in ("Hidden", "OnlyShowIn", "NotShowIn", "Path"):
            self.assertNotIn(key, entry)
        # Field codes (%U and the like) are the launcher's to fill; none are needed.
        argv = [a for a in shlex.split(entry["Exec"]) if not a.startswith("%")]

        data_home = tempfile.mkdtemp(prefix="data-home-", dir=self.x.tmp)
        env = {"PATH": os.path.join(root, "usr/bin") + os.pathsep + self.x.env["PATH"],
               "XDG_DATA_HOME": data_home}
        proc = self.x.start(argv, name="xinglu-tail", cwd=self.x.path("home"), env=env)
        self.paste_and_close(proc, os.path.join(data_home, DATA_HOME_FOLDER), data_home)
        self.assertNotIn("not skinned", self.x.log(proc))
        self.assertEqual(sorted(os.listdir(os.path.join(root, LIB))),
                         ["skin", "xinglu-tail", "xinglu-tail-web"], "nothing written beside it")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--target", required=True)
    args, rest = parser.parse_known_args()
    DEB, PROGRAM.target = args.deb, args.target
    unittest.main(argv=[sys.argv[0]] + rest)
