#!/usr/bin/env python3
"""End-to-end test of the Windows download: the zip unpacked into a fresh folder
holds exactly the program, its data folder and the guide, and the program run from
there under Wine starts with empty slots, pastes and saves into the zip's own
brisvan folder. Unpacked over an older folder, as users update, it leaves the
user's texts and options as they were.

    wine_zip_test.py --zip <win-build>/dist/xinglu-tail-<version>-win64.zip
                     --target <win-build>/targets/win32_target.exe [-v]
"""

import argparse
import os
import sys
import tempfile
import unittest
import zipfile

import package_cases
import wine_program
from app_defs import DATA_FOLDER, OPTIONS_FILE, SKIN_FILE, SKIN_LIBRARY, TAIL_FILES

ZIP = None
PROGRAM = wine_program.WineProgram()
CONTENTS = [f"{DATA_FOLDER}/", f"{DATA_FOLDER}/{SKIN_LIBRARY}.dll", f"{DATA_FOLDER}/{SKIN_FILE}",
            "xinglu-tail.exe", "使用说明.txt"]
DATA_FILES = sorted([OPTIONS_FILE, *TAIL_FILES])


class WineZipTest(package_cases.PackageCases, unittest.TestCase):
    program = PROGRAM

    def unpack(self, folder=None):
        """Unpacks the zip into `folder` (a new one when None), replacing what is there."""
        folder = folder or tempfile.mkdtemp(prefix="unzipped-", dir=self.x.tmp)
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(folder)
        return folder

    def test_unpacked_anywhere_it_runs_and_keeps_its_texts_inside(self):
        with zipfile.ZipFile(ZIP) as z:
            self.assertEqual(z.namelist(), CONTENTS)
            guide = z.read("使用说明.txt")
        unpacked = self.unpack()
        data = os.path.join(unpacked, DATA_FOLDER)
        # Notepad shows UTF-8 behind a byte-order mark on any Windows; lines end in CR LF.
        self.assertTrue(guide.startswith(b"\xef\xbb\xbf"))
        self.assertNotIn(b"\n", guide.replace(b"\r\n", b""))
        self.assertIn("F8".encode(), guide)

        self.program.app_dir = unpacked
        self.program.check()
        proc = self.program.start(self.x, unpacked)
        self.paste_and_close(proc, data, unpacked)
        self.assertEqual(sorted(os.listdir(unpacked)), [DATA_FOLDER, "target-record.json",
                                                        "xinglu-tail.exe", "使用说明.txt"])
        # The slots started empty and the close made every file.
        self.assertEqual(sorted(os.listdir(data)),
                         [f"{SKIN_LIBRARY}.dll", SKIN_FILE] + DATA_FILES)
        for empty in TAIL_FILES[1:]:
            with open(os.path.join(data, empty), "rb") as f:
                self.assertEqual(f.read(), b"\r\n", empty)

    def test_unpacked_over_an_older_folder_it_keeps_the_texts_and_options(self):
        folder = self.unpack()
        data = os.path.join(folder, DATA_FOLDER)
        mine = {TAIL_FILES[0]: "第一条小尾巴\r\n".encode("gbk"),
                TAIL_FILES[1]: b"\xef\xbb\xbfsecond \xf0\x9f\x99\x82\r\n",
                TAIL_FILES[2]: b"\r\n",
                OPTIONS_FILE: b"[peizhi]\r\nCheck1=1\r\nCheck2=0\r\nCheck3=1\r\n"}
        for name, content in mine.items():
            with open(os.path.join(data, name), "wb") as f:
                f.write(content)
        self.unpack(folder)
        for name, content in mine.items():
            with open(os.path.join(data, name), "rb") as f:
                self.assertEqual(f.read(), content, name)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--target", required=True)
    args, rest = parser.parse_known_args()
    ZIP, PROGRAM.target = args.zip, args.target
    unittest.main(argv=[sys.argv[0]] + rest)
