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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import package_cases  # noqa: E402
import programs  # noqa: E402

ZIP = None
PROGRAM = programs.WineProgram()
CONTENTS = ["brisvan/", "brisvan/SkinH.dll", "brisvan/SkinH.she", "xinglu-tail.exe", "使用说明.txt"]
DATA_FILES = ["brisvan.ini", "xinglu1.txt", "xinglu2.txt", "xinglu3.txt"]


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
        data = os.path.join(unpacked, "brisvan")
        # Notepad shows UTF-8 behind a byte-order mark on any Windows; lines end in CR LF.
        self.assertTrue(guide.startswith(b"\xef\xbb\xbf"))
        self.assertNotIn(b"\n", guide.replace(b"\r\n", b""))
        self.assertIn("F8".encode(), guide)

        self.program.app_dir = unpacked
        self.program.check()
        proc = self.program.start(self.x, unpacked)
        self.paste_and_close(proc, data, unpacked)
        self.assertEqual(sorted(os.listdir(unpacked)), ["brisvan", "target-record.json",
                                                        "xinglu-tail.exe", "使用说明.txt"])
        # The slots started empty and the close made every file.
        self.assertEqual(sorted(os.listdir(data)), ["SkinH.dll", "SkinH.she"] + DATA_FILES)
        for empty in ("xinglu2.txt", "xinglu3.txt"):
            with open(os.path.join(data, empty), "rb") as f:
                self.assertEqual(f.read(), b"\r\n", empty)

    def test_unpacked_over_an_older_folder_it_keeps_the_texts_and_options(self):
        folder = self.unpack()
        data = os.path.join(folder, "brisvan")
        mine = {"xinglu1.txt": "第一条小尾巴\r\n".encode("gbk"),
                "xinglu2.txt": b"\xef\xbb\xbfsecond \xf0\x9f\x99\x82\r\n",
                "xinglu3.txt": b"\r\n",
                "brisvan.ini": b"[peizhi]\r\nCheck1=1\r\nCheck2=0\r\nCheck3=1\r\n"}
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
