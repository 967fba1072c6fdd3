#!/usr/bin/env python3
"""End-to-end tests of the Windows program's tail files and options file under Wine:
what is edited survives a restart, a first start without a data folder creates it at
the close, a read-only tail file is named in one message while the rest is saved, and
an unreadable tail file stops the start. The cases are in persistence_cases.py, shared
with Linux.

    wine_persistence_test.py --app <win-build>/app --target <win-build>/targets/win32_target.exe [-v]

TAIL_WIN_APP_DIR and TAIL_WIN_TARGET may stand in for the two options.
"""

import unittest

import persistence_cases
import program_test


class WinePersistenceTest(persistence_cases.PersistenceCases, unittest.TestCase):
    program = program_test.WINE


if __name__ == "__main__":
    program_test.main(program_test.WINE)
