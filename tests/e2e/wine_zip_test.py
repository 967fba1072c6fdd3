#!/usr/bin/env python3
"""End-to-end test of the Windows download: the zip unpacked into a fresh folder
holds exactly the program, its data folder and the guide, and the program run from
there under Wine pastes and saves into the zip's own brisvan folder.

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
CONTENTS = ["brisvan/", "brisvan/SkinH.dll", "brisvan/SkinH.she", "brisvan/xinglu1.txt",
            "brisvan/xinglu2.txt", "brisvan/xinglu3.txt", "xinglu-tail.exe", "使用说明.txt"]


class WineZipTest(package_cases.PackageCases, unittest.TestCase):
    program = PROGRAM

    def test_unpacked_anywhere_it_runs_and_keeps_its_texts_inside(self):
        with zipfile.ZipFile(ZIP) as z:
            self.assertEqual(z.namelist(), CONTENTS)
            guide = z.read("使用说明.txt")
            unpacked = tempfile.mkdtemp(prefix="unzipped-", dir=self.x.tmp)
            z.extractall(unpacked)
        # Notepad shows UTF-8 behind a byte-order mark on any Windows; lines end in CR LF.
        self.assertTrue(guide.startswith(b"\xef\xbb\xbf"))
        self.assertNotIn(b"\n", guide.replace(b"\r\n", b""))
        self.assertIn("F8".encode(), guide)

        self.program.app_dir = unpacked
        self.program.check()
        proc = self.program.start(self.x, unpacked)
        self.paste_and_close(proc, os.path.join(unpacked, "brisvan"), unpacked)
        self.assertEqual(sorted(os.listdir(unpacked)), ["brisvan", "target-record.json",
                                                        "xinglu-tail.exe", "使用说明.txt"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--target", required=True)
    args, rest = parser.parse_known_args()
    ZIP, PROGRAM.target = args.zip, args.target
    unittest.main(argv=[sys.argv[0]] + rest)
