"""What the Linux benchmarks share: a process's memory, its threads' CPU and wake-ups,
and the program started in a private X session, ready for a reading.

Standard library only; the session comes from tests/e2e/x_session.py, the program's
tables from tests/e2e/app_defs.py (TAIL_APP_TABLES, or the build in build/linux).
"""
import json
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import app_defs  # noqa: E402,F401  (the benchmarks take it from here)
import page_server  # noqa: E402,F401  (the benchmarks take it from here)
import waits  # noqa: E402
import wine_session  # noqa: E402,F401  (the benchmarks take it from here)
import x_session  # noqa: E402,F401  (the benchmarks take it from here)
from app_defs import MAIN_TITLE  # noqa: E402,F401  (the benchmarks take it from here)
from program_base import click_control  # noqa: E402  (clicks a control by its table)


def memory_kib(pid):
    """smaps_rollup's fields in KiB: Rss (resident), Pss (resident, each shared page
    divided among the processes that map it), Anonymous (the process's own heap and
    stacks), ..."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    return fields


def memory_text(pid):
    m = memory_kib(pid)
    return (f"Rss {m.get('Rss', 0) / 1024:.1f} MB, Pss {m.get('Pss', 0) / 1024:.1f} MB, "
            f"of it anonymous {m.get('Anonymous', 0) / 1024:.1f} MB")


def threads(pid):
    """{thread id: (name, ns on CPU, voluntary switches, involuntary switches)}."""
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        base = f"/proc/{pid}/task/{tid}"
        try:
            with open(f"{base}/schedstat") as f:
                on_cpu = int(f.read().split()[0])
            with open(f"{base}/comm") as f:
                name = f.read().strip()
            switches = {}
            with open(f"{base}/status") as f:
                for line in f:
                    if line.endswith("ctxt_switches\n") or "ctxt_switches:" in line:
                        key, value = line.split(":")
                        switches[key] = int(value)
        except (OSError, ValueError):
            continue  # the thread ended meanwhile
        result[int(tid)] = (name, on_cpu, switches.get("voluntary_ctxt_switches", 0),
                            switches.get("nonvoluntary_ctxt_switches", 0))
    return result


def idle_cost(pid, seconds):
    """The process's threads over `seconds`: (total, per thread), each entry
    (name, ms on CPU per second, wake-ups per second). A wake-up is a voluntary switch:
    the thread slept in poll or a lock and was woken."""
    before = threads(pid)
    start = time.monotonic()
    time.sleep(seconds)
    after = threads(pid)
    wall = time.monotonic() - start
    per_thread = []
    for tid, (name, cpu, vol, _) in sorted(after.items()):
        _, cpu0, vol0, _ = before.get(tid, (name, 0, 0, 0))
        per_thread.append((f"{name} ({tid})", (cpu - cpu0) / 1e6 / wall, (vol - vol0) / wall))
    total = ("all threads", sum(t[1] for t in per_thread), sum(t[2] for t in per_thread))
    return total, per_thread


def idle_text(entry):
    name, ms, wakes = entry
    per_wake = f", {ms / wakes:.3f} ms a wake-up" if wakes else ""
    return f"{name}: {ms / 10:.4f} % CPU ({ms:.3f} ms a second), {wakes:.2f} wake-ups a second{per_wake}"


def start_program(x, app, env=None):
    """Starts the program in its folder and waits for its main window (after the
    splash's three seconds). Returns (process, main window)."""
    proc = x.start([os.path.join(app, "xinglu-tail")], name="xinglu-tail", env=env)
    main = x.wait_window(name=MAIN_TITLE, proc=proc, timeout=30)
    return proc, main


def to_tray(x, proc, main, timeout=10.0):
    """Minimises the main window to its tray icon (the session must run trayer)."""
    x.xdotool("windowminimize", str(main))
    waits.wait_until(lambda: not x.find_windows(name=MAIN_TITLE, pid=proc.pid)
                       and x.tray_icons(), timeout=timeout,
                       message="the program goes to the tray")


def wine_to_tray(w, main_window, timeout=15.0):
    """Sends the Windows program under Wine to the tray with its 后台运行 button (the
    session must run trayer)."""
    w.activate(main_window)
    click_control(w, main_window, "Form1", "Command3")
    waits.wait_until(lambda: not w.find_windows(name=MAIN_TITLE) and w.tray_icons(),
                       timeout=timeout, message="the program goes to the tray")


def print_idle(pid, seconds, label):
    """Reads the process's idle cost over `seconds` and prints it under `label`: the
    total, then each thread that ran or woke."""
    total, per_thread = idle_cost(pid, seconds)
    print(f"{label}, over {seconds:g} s (load average {os.getloadavg()[0]:.2f}): "
          f"{idle_text(total)}")
    for entry in per_thread:
        if entry[1] or entry[2]:
            print("  " + idle_text(entry))


def settle(pid, quiet_ms=0.5, bound=20.0):
    """Waits until the process's start-up work is over: under `quiet_ms` of CPU in a
    second, at most `bound` seconds."""
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        total, _ = idle_cost(pid, 1.0)
        if total[1] < quiet_ms:
            return


class Record:
    """tail-target's record file (see tests/targets/tail_target.cpp), read again only
    when it has changed."""

    def __init__(self, path):
        self.path = path
        self.stamp = None
        self.value = {"pastes": [], "events": []}

    def events(self):
        self.pastes()
        return self.value["events"]

    def pastes(self):
        try:
            st = os.stat(self.path)
        except FileNotFoundError:
            return []
        if (st.st_ino, st.st_mtime_ns, st.st_size) != self.stamp:
            try:
                with open(self.path, encoding="utf-8") as f:
                    self.value = json.load(f)
                self.stamp = (st.st_ino, st.st_mtime_ns, st.st_size)
            except (OSError, json.JSONDecodeError):
                pass  # replaced meanwhile: read it next time
        return self.value["pastes"]


def latency(x, record, key, presses):
    """For each press: milliseconds from xdotool's start to the text in the target's
    record, and from the key's arrival in the target to its text (None when the key
    never arrives there: a paster that grabs it)."""
    ms = []
    for n in range(presses):
        time.sleep(random.uniform(0.05, 0.55))  # any moment
        pasted, keys = len(record.pastes()), record.events().count(key)
        start = time.monotonic()
        press = subprocess.Popen(["xdotool", "key", key], env=x.env)
        deadline = time.monotonic() + 5
        arrived = None
        while len(record.pastes()) == pasted:
            if arrived is None and record.events().count(key) > keys:
                arrived = time.monotonic()
            if time.monotonic() > deadline:
                raise waits.WaitTimeout(f"press {n + 1} of {key}: no text in 5 s")
            time.sleep(0.001)
        done = time.monotonic()
        press.wait()
        ms.append(((done - start) * 1000, (done - arrived) * 1000 if arrived else None))
    return ms


def print_latency(name, both):
    """Prints latency's figures under `name`: median and worst from the press, and from
    the key's arrival in the target where it arrived."""
    ms = [b[0] for b in both]
    print(f"{name}: xdotool's start to the text {statistics.median(ms):.0f} ms median, "
          f"{max(ms):.0f} ms worst over {len(ms)} presses")
    arrived = [b[1] for b in both if b[1] is not None]
    if arrived:
        print(f"  the key's arrival in the target to the text: {statistics.median(arrived):.0f} "
              f"ms median, {max(arrived):.0f} ms worst over {len(arrived)} presses")
