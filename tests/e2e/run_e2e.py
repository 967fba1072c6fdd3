#!/usr/bin/env python3
"""Runs a module of end-to-end tests on one program, as ctest does (CMakeLists.txt).

    run_e2e.py linux|wine <module> [--app <folder>] [--target <file>] [unittest options]

    run_e2e.py wine tray_cases -v --app build/windows/app \
        --target build/windows/targets/win32_target.exe
    run_e2e.py linux linux_tray_test -v --app build/linux/app \
        --target build/linux/tests/targets/tail-target

<module> is a desktop's test module (linux_*_test, wine_*_test), whose test classes
run as they stand, or a cases module (*_cases) shared by both programs: each of its
*Cases classes then runs as a test class on the program, named after the desktop and
the cases (wine + TrayCases: WineTrayTest). --app and --target set the program's folder
and its target window (for linux, else TAIL_APP_DIR and TAIL_TARGET; for wine,
TAIL_WIN_APP_DIR and TAIL_WIN_TARGET); the other arguments go to unittest.
"""

import argparse
import importlib
import sys
import unittest

import program_test

PROGRAMS = {"linux": (program_test.LINUX, program_test.LinuxTestCase),
            "wine": (program_test.WINE, program_test.WineTestCase)}


def bind_cases(module, desktop, base):
    """Makes each *Cases class that `module` defines a test class of the program (the
    cases' own `program`, None, gives way to the desktop's). A *Cases class that
    another one there extends (tray_cases.TrayHostCases) runs as part of that one."""
    cases = [c for name, c in vars(module).items()
             if isinstance(c, type) and name.endswith("Cases")
             and c.__module__ == module.__name__ and not issubclass(c, unittest.TestCase)]
    for leaf in (c for c in cases if not any(o is not c and issubclass(o, c) for o in cases)):
        test_name = desktop.capitalize() + leaf.__name__[:-len("Cases")] + "Test"
        setattr(module, test_name, type(test_name, (leaf, base), {"program": base.program}))


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("desktop", choices=sorted(PROGRAMS))
    parser.add_argument("module")
    parser.add_argument("--app", help="the program's folder (<build>/app)")
    parser.add_argument("--target", help="the target window's program")
    args, rest = parser.parse_known_args()
    program, base = PROGRAMS[args.desktop]
    program.app_dir = args.app or program.app_dir
    program.target = args.target or program.target
    module = importlib.import_module(args.module)
    if args.module.endswith("_cases"):
        bind_cases(module, args.desktop, base)
    unittest.main(module=module, argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
