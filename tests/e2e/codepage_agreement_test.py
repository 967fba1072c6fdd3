#!/usr/bin/env python3
"""The Linux program's code page 936 against Windows' own (MultiByteToWideChar and
WideCharToMultiByte under Wine), through the codepage_probe program of each build:
every single byte, every byte pair a lead byte starts, every code point of the
Basic Multilingual Plane, and texts that must be refused alike. Code page 65001
(UTF-8) too, which the Linux program takes as an explicit page.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from wine_probe import WineProbe

LINUX_PROBE = None
WINDOWS_PROBE = None


def utf8(code_point):
    return chr(code_point).encode("utf-8", "surrogatepass")


# name: list of (call, page, bytes)
GROUPS = {
    "single bytes": [("to", 936, bytes([b])) for b in range(0x100)],
    "byte pairs": [("to", 936, bytes([lead, trail]))
                   for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF)],
    "code points": [("from", 936, utf8(c)) for c in range(0x10000)],
    "texts": [("to", 936, b) for b in (
        b"", b"A\xaa\xa1B\xd6\xd0", b"\xa1\x40" * 3 + b"x", b"\xfe\x50\xa2\xe3\xa8\xbc\xa9\x89",
        b"\xff", b"A\xff", b"A\x81", b"\xd6\xd0\xd6", b"\x81\x7f", b"\x81\xff", b"\x80\x80",
        b"\xa1\xa1" * 5000 + b"\xf8\xa1" * 5000)] + [("from", 936, b) for b in (
        b"", "A\ue000B中".encode(), "\ue4c6\ue815\ue76c\ue864".encode() * 1000,
        b"\xed\xa0\x80", b"A\xed\xbf\xbf", "😀".encode(), "中😀".encode(), "한".encode(),
        b"\xc0\x80", b"\xe4\xb8", b"\xff", b"\xf4\x90\x80\x80", "€".encode(),
        "\uf8f5".encode(), "\ufffd".encode())],
    "code page 65001": [(call, 65001, b) for call in ("to", "from") for b in (
        b"", b"plain", "中文😀".encode(), b"\xef\xbb\xbf", b"\xc0\x80", b"\xc1\xbf",
        b"\xe0\x80\x80", b"\xed\xa0\x80", b"\xed\xbf\xbf\xed\xa0\x80", b"\xf4\x8f\xbf\xbf",
        b"\xf4\x90\x80\x80", b"\xf8\x88\x80\x80\x80", b"\xff", b"\xe4\xb8", b"\x80",
        "\ufffe\uffff".encode())],
}


def run_probe(name, run, script, count):
    result = run(script)
    if result.returncode != 0:
        raise AssertionError(f"{name} probe failed ({result.returncode}): "
                             f"{result.stderr.decode(errors='replace')}")
    out = result.stdout.decode().splitlines()
    if len(out) != count:
        raise AssertionError(f"{name} probe answered {len(out)} of {count} calls")
    return out


def shown(op, answer):
    """A conversion's answer for a failure message: UTF-8 with its code points."""
    if op != "to" or answer in ("refused", "-"):
        return answer[:40]
    text = bytes.fromhex(answer).decode("utf-8", "replace")
    if len(text) > 8:
        return answer[:40] + "..."
    return f"{answer} ({' '.join(f'U+{ord(c):04X}' for c in text)})"


class CodePageAgreementTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="codepage-agreement-")
        cls.wine = WineProbe(cls.tmp, WINDOWS_PROBE)
        calls = [(name, call) for name, group in GROUPS.items() for call in group]
        script = os.path.join(cls.tmp, "calls.txt")
        with open(script, "w") as f:
            f.write("acp\n")
            f.writelines(f"{op} {page} {data.hex() or '-'}\n" for _, (op, page, data) in calls)
        linux = lambda s: subprocess.run([LINUX_PROBE, s], capture_output=True, timeout=120)
        cls.answers = {}
        windows = lambda s: cls.wine.run("Z:" + s.replace("/", "\\"))
        for name, run in (("linux", linux), ("windows", windows)):
            out = run_probe(name, run, script, len(calls) + 1)
            cls.answers[name] = {"acp": out[0], "calls": list(zip(calls, out[1:]))}

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_windows_side_runs_code_page_936(self):
        self.assertEqual(self.answers["windows"]["acp"], "936")
        self.assertEqual(self.answers["linux"]["acp"], "936")

    def test_conversions_agree(self):
        for name in GROUPS:
            with self.subTest(name):
                linux = [a for (g, _), a in self.answers["linux"]["calls"] if g == name]
                windows = [a for (g, _), a in self.answers["windows"]["calls"] if g == name]
                calls = [c for g, c in GROUPS.items() if g == name][0]
                differ = [(op, data.hex()[:40], shown(op, l), shown(op, w))
                          for (op, _, data), l, w in zip(calls, linux, windows) if l != w]
                report = "\n".join(f"  {op} {data}: linux {l}, windows {w}"
                                   for op, data, l, w in differ[:25])
                if differ:
                    self.fail(f"{len(differ)} of {len(calls)} differ:\n{report}")

    def test_refusals_are_refused(self):
        # Held against the Windows side, so that a probe that refuses nothing fails.
        must_refuse = [("to", b"\xff"), ("to", b"A\x81"), ("to", b"\xd6\xd0\xd6"),
                       ("from", b"\xed\xa0\x80"), ("from", "😀".encode()),
                       ("from", "한".encode())]
        answers = {(op, data): a for (_, (op, page, data)), a in self.answers["windows"]["calls"]
                   if page == 936}
        for call in must_refuse:
            self.assertEqual(answers[call], "refused", call)


def main():
    global LINUX_PROBE, WINDOWS_PROBE
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--linux-probe", required=True)
    parser.add_argument("--windows-probe", required=True)
    args, rest = parser.parse_known_args()
    LINUX_PROBE, WINDOWS_PROBE = args.linux_probe, args.windows_probe
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
