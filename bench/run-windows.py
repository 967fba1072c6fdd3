#!/usr/bin/env python3
"""Prints the Windows program's figures: the size of xinglu-tail.exe, the DLLs it
imports (all must be Windows' own), the poller's cost under Wine on a private
virtual display (idle tick, tick to Ctrl+V and render for a 64 KB text), and the
program's memory idle under Wine, as an indication only: Wine's own libraries and
heaps count in, which Windows would keep in its shared system DLLs.

usage: bench/run-windows.py <windows build folder>
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import app_defs  # noqa: E402
import waits  # noqa: E402
import wine_session  # noqa: E402
from benchlib import MAIN_TITLE, memory_kib  # noqa: E402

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


def exe_process(name):
    """The Linux process that runs the Windows program `name` under Wine."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if name.encode() in f.read() and memory_kib(pid).get("Rss"):
                    return int(pid)
        except OSError:
            continue
    return None


def idle_memory(w, build):
    app = app_defs.prepare_app(os.path.join(build, "app"), w.path(), tails={1: "a tail"})
    proc = w.start_exe(os.path.join(app, "xinglu-tail.exe"), name="xinglu-tail")
    w.wait_window(name=MAIN_TITLE, timeout=60)
    pid = exe_process("xinglu-tail.exe")
    # Settled: its memory the same over two readings two seconds apart.
    last = None
    for _ in range(15):
        now = memory_kib(pid)
        if last and abs(now["Rss"] - last["Rss"]) < 64:
            break
        last = now
        time.sleep(2)
    print(f"xinglu-tail.exe idle under Wine, window shown: Rss {now['Rss'] / 1024:.1f} MB, "
          f"Pss {now['Pss'] / 1024:.1f} MB, private (anonymous) {now['Anonymous'] / 1024:.1f} MB "
          "(Wine's own libraries and heaps included)")
    w.stop(proc)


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

    with wine_session.WineSession("bench") as w:
        idle_memory(w, build)
        code = 0
        for args, name in (([], "press"), (["--ticking"], "tick")):
            bench = w.start_exe(os.path.join(build, "bench", "win32_tick_bench.exe"), args,
                                name=name)
            try:
                code = w.wait_exit(bench, timeout=300) or code
            except waits.WaitTimeout:
                code = "timeout"
                print("win32_tick_bench: did not end within 300 s")
            sys.stdout.write(w.log(bench))
    return 1 if code or foreign else 0


if __name__ == "__main__":
    sys.exit(main())
