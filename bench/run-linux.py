#!/usr/bin/env python3
"""Prints the Linux program's figures: idle tick cost, tick to Ctrl+V for 64 KB,
and the idle resident memory of the program, also after its signature page window
(run by the browser helper) was open, on a private virtual display.

usage: bench/run-linux.py <linux build folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import windows_cases  # noqa: E402
import xsession  # noqa: E402

MAIN_TITLE = "星鹿仔贴吧小尾巴        By:Brisvan"


def memory_kib(pid):
    """Resident memory and the part of it that is the program's own (anonymous)."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    return fields.get("Rss", 0), fields.get("Anonymous", 0)


def instructions_per_idle_tick(build, env, ticks=2000):
    """Instructions inside the poller's tick, counted by callgrind: the same figure on
    every run of the same binary."""
    with tempfile.TemporaryDirectory() as tmp:
        out_file = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                        "--toggle-collect=tail::HotkeyPoller::tick()",
                        os.path.join(build, "bench", "tick_bench"), "--idle-only", str(ticks)],
                       env=env, capture_output=True, check=True, timeout=600)
        with open(out_file) as f:
            totals = [line for line in f if line.startswith("totals:")]
    return round(int(totals[0].split()[1]) / ticks) if totals else "?"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/linux")
    with xsession.XSession("bench") as x:
        out = subprocess.run([os.path.join(build, "bench", "tick_bench")], env=x.env,
                             capture_output=True, text=True, timeout=300)
        sys.stdout.write(out.stdout)
        if out.returncode:
            sys.stderr.write(out.stderr)
            return out.returncode
        if shutil.which("valgrind"):
            print(f"idle tick under callgrind: {instructions_per_idle_tick(build, x.env)} "
                  "instructions")
        else:
            print("idle tick under callgrind: not measured, valgrind is not installed")
        app = xsession.prepare_app(os.path.join(build, "app"), x.path())
        proc = x.start([os.path.join(app, "xinglu-tail")], name="xinglu-tail")
        main = x.wait_window(name=MAIN_TITLE, proc=proc)
        time.sleep(3)  # let start-up work finish before the reading
        print_memory("idle resident memory of the program, window shown", proc.pid)
        proc, main = signature_page(x, app, proc)

        # Minimised to the tray icon, as it idles most of the time.
        x.start_trayer()
        x.xdotool("windowminimize", str(main))
        xsession.wait_until(lambda: not x.find_windows(name=MAIN_TITLE, pid=proc.pid)
                            and x.tray_icons(), message="the program goes to the tray")
        time.sleep(3)
        print_memory("idle resident memory of the program, in the tray, after its signature "
                     "page was open", proc.pid)
        x.stop(proc)
    return 0


def signature_page(x, app, proc):
    """Restarts the program, opens the signature page from a local server and closes
    it again: the browser runs in its helper program, and the program's own memory
    comes back. Returns the program and its main window."""
    server = windows_cases.PageServer()
    x.stop(proc)
    with open(os.path.join(app, "brisvan", "brisvan.ini"), "ab") as f:
        f.write(f"[web]\r\nsignature={server.url}\r\n".encode())
    proc = x.start([os.path.join(app, "xinglu-tail")], name="xinglu-tail")
    main = x.wait_window(name=MAIN_TITLE, proc=proc)

    def click(wid, rect):
        left, top, width, height = rect
        x.activate(wid)
        x.click(windows_cases.px(left + width / 2), windows_cases.px(top + height / 2),
                window=wid)

    click(main, windows_cases.COMMAND2)
    page = x.wait_window(name=windows_cases.PAGE_TITLE, timeout=30)
    xsession.wait_until(lambda: len(server.pages()) == 1, timeout=30, message="page loaded")
    time.sleep(3)
    helpers = subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True,
                             text=True).stdout.split()
    tree = helpers + [c for h in helpers for c in subprocess.run(
        ["pgrep", "-P", h], capture_output=True, text=True).stdout.split()]
    print_memory("the program, its signature page open", proc.pid)
    print(f"the browser helper with its page: {sum(memory_kib(p)[0] for p in tree) / 1024:.0f} "
          f"MB over {len(tree)} processes")
    click(page, windows_cases.PAGE_CLOSE)
    xsession.wait_until(lambda: not x.find_windows(name=windows_cases.PAGE_TITLE),
                        message="the page closes")
    time.sleep(3)
    print_memory("idle resident memory of the program, after its signature page closed",
                 proc.pid)
    server.close()
    return proc, main


def print_memory(what, pid):
    rss, own = memory_kib(pid)
    print(f"{what}: {rss / 1024:.1f} MB "
          f"({own / 1024:.1f} MB of it its own, the rest shared libraries and fonts)")


if __name__ == "__main__":
    sys.exit(main())
