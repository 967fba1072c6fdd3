#!/usr/bin/env python3
"""Prints the Windows program's figures: the size of xinglu-tail.exe, the DLLs it
imports (all must be Windows' own), and the poller's cost under Wine on a private
virtual display (idle tick, tick to Ctrl+V and render for a 64 KB text).

usage: bench/run-windows.py <windows build folder>
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import winesession  # noqa: E402

SIZE_GOAL = 1.5 * 1024 * 1024
# DLLs that every Windows system has; the C runtime msvcrt.dll among them.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll",
}


def imports(exe):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                         text=True, check=True).stdout
    return sorted(m.lower() for m in re.findall(r"DLL Name:\s*(\S+)", out))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/windows")
    exe = os.path.join(build, "app", "xinglu-tail.exe")
    size = os.path.getsize(exe)
    verdict = "under" if size < SIZE_GOAL else "OVER"
    print(f"xinglu-tail.exe: {size} bytes ({size / 1024 / 1024:.2f} MB, {verdict} the 1.5 MB goal)")
    dlls = imports(exe)
    foreign = [d for d in dlls if d not in SYSTEM_DLLS and not d.startswith("api-ms-win-")]
    print("imports: " + ", ".join(dlls))
    print("non-system DLLs: " + (", ".join(foreign) if foreign else "none"))

    with winesession.WineSession("bench") as w:
        bench = w.start_exe(os.path.join(build, "bench", "win32_tick_bench.exe"), name="tick")
        code = w.wait_exit(bench, timeout=300)
        sys.stdout.write(w.log(bench))
    return 1 if code or foreign else 0


if __name__ == "__main__":
    sys.exit(main())
