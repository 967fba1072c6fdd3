#!/usr/bin/env python3
"""End-to-end tests of the Windows program's skin library under Wine: the cases both
programs share are in skin_cases.py. Here every start also puts a decoy SkinH.dll in
the program's current folder and in a folder on its PATH: the program loads its DLL by
full path only, so a decoy is never loaded (it would leave a marker file beside it).

    wine_skin_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe
                      --decoy <win-build>/targets/decoy/SkinH.dll [-v]
"""

import argparse
import os
import shutil
import sys
import tempfile

import program_test
import skin_cases
import wine_session
from app_defs import SKIN_LIBRARY

PROGRAM = program_test.WINE
DECOY = os.environ.get("TAIL_SKIN_DECOY")


class WineSkinTest(skin_cases.SkinCases, program_test.WineTestCase):
    library = SKIN_LIBRARY + ".dll"

    @classmethod
    def setUpClass(cls):
        if not DECOY or not os.path.isfile(DECOY):
            raise FileNotFoundError(f"decoy SkinH.dll not found: {DECOY!r} (see --decoy)")
        super().setUpClass()

    def launch(self, **options):
        decoys = [tempfile.mkdtemp(prefix=f"decoy-{place}-", dir=self.x.tmp)
                  for place in ("cwd", "path")]
        for folder in decoys:
            shutil.copy(DECOY, folder)
        self.addCleanup(self.assert_no_decoy_loaded, decoys)
        return super().launch(cwd=decoys[0],
                              env={"WINEPATH": wine_session.windows_path(decoys[1])}, **options)

    def assert_no_decoy_loaded(self, decoys):
        for folder in decoys:
            self.assertFalse(os.path.exists(os.path.join(folder, "decoy-loaded")),
                             f"the decoy in {folder} was loaded")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--decoy", help="the decoy SkinH.dll")
    args, rest = parser.parse_known_args()
    DECOY = args.decoy or DECOY
    sys.argv[1:] = rest
    program_test.main(PROGRAM)
