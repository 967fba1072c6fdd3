#!/usr/bin/env python3
"""End-to-end tests of the Windows program's splash, help and signature page windows
under Wine, with trayer as the notification area. The cases are in windows_cases.py,
shared with Linux; what differs under Wine is said here.

    wine_windows_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options.
"""

import unittest

import program_test
import windows_cases

PROGRAM = program_test.WINE


class WineWindowsTest(windows_cases.WindowsCases, unittest.TestCase):
    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls, trayer=True)

    @unittest.skip("Wine's browser control requests the page but runs none of it: "
                   "Wine's HTML engine is not installed")
    def test_the_page_runs_past_its_dialogs(self):
        pass


class WinePicturesAtDpi(windows_cases.PictureCases):
    """The pictures' cases at a screen of `dpi` dots per inch; the class above has 96."""

    program = PROGRAM

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        # The usual screen at this density: as many inches, so the windows fit.
        cls.x = cls.program.session(cls, dpi=cls.dpi, screen=f"{1280 * cls.dpi // 96}x"
                                    f"{1024 * cls.dpi // 96}x24")


# Windows' scalings of 125, 150, 175 (many 14- and 15-inch laptops) and 200 %.
for _dpi in (120, 144, 168, 192):
    _name = f"WinePicturesAt{_dpi}Dpi"
    globals()[_name] = type(_name, (WinePicturesAtDpi, unittest.TestCase), {"dpi": _dpi})


if __name__ == "__main__":
    program_test.main(PROGRAM)
