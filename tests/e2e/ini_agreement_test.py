#!/usr/bin/env python3
"""The program's own profile functions against Windows' own
(GetPrivateProfileStringA / WritePrivateProfileStringA under Wine), on one table
of INI files, through the ini_probe program of each build: the Linux build's
portable implementation, and the Windows build's, which works through the W
functions on the real path (here in a folder named with an emoji, and some
files deeper than 260 characters) with values in the code page.

Values read must be equal byte for byte, and so must the values that a write
leaves for the keys it wrote, read back by any side. The Windows build's file
must be byte for byte what the A functions write. Wine rewrites a whole file
when it writes, so the other lines of the Linux result are held against the
input: every line the write did not touch is still there, unchanged.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from wine_probe import WineProbe

LINUX_PROBE = None
WINDOWS_PROBE = None


def gbk(text):
    return text.encode("gbk")


# name, file bytes (None: no file), reads (section, key, buffer size), writes
# (section, key, value). Names and values are bytes in code page 936.
CASES = [
    ("new file", None, [(b"peizhi", b"Check1", 255)],
     [(b"peizhi", b"Check1", b"1"), (b"peizhi", b"Check2", b"0"), (b"peizhi", b"Check3", b"1")]),
    ("as the program writes it", b"[peizhi]\r\nCheck1=1\r\nCheck2=0\r\nCheck3=0\r\n",
     [(b"peizhi", b"Check1", 255), (b"peizhi", b"Check2", 255), (b"peizhi", b"Check4", 255)],
     [(b"peizhi", b"Check2", b"1"), (b"peizhi", b"Check3", b"0")]),
    ("blanks and letter case", b"  [PeiZhi]  \r\n\tcheck1 = 1 \r\nCHECK2=\t0\r\n[ web ] x\r\nk=v\r\n",
     [(b"peizhi", b"Check1", 255), (b"PEIZHI", b"check2", 255), (b"web", b"K", 255)],
     [(b"peizhi", b"CHECK1", b"0"), (b"WEB", b"k", b"w")]),
    ("quotes", b"[q]\r\na=\"1\"\r\nb='a b'\r\nc=\"a'\r\nd=\"\r\ne=\"\"\r\nf= \" x \" \r\n",
     [(b"q", k, 255) for k in (b"a", b"b", b"c", b"d", b"e", b"f")],
     [(b"q", b"a", b"'2'"), (b"q", b"g", b'"3"')]),
    ("the 254-byte cut", b"[s]\r\nlong=" + b"v" * 300 + b"\r\nzh=a" + gbk("中") * 200 + b"\r\n",
     [(b"s", b"long", 255), (b"s", b"zh", 255), (b"s", b"zh", 254), (b"s", b"long", 3),
      (b"s", b"zh", 3), (b"s", b"zh", 2), (b"s", b"long", 1)],
     [(b"s", b"long", b"w" * 254), (b"s", b"new", b"u" * 300)]),
    ("comments and other sections",
     b"; mine\r\n[web]\r\nhomepage=https://example.org/\r\n\r\n[peizhi]\r\n; note\r\n"
     b"Check1=0\r\n\r\n[other]\r\na=b\r\n",
     [(b"web", b"homepage", 255), (b"peizhi", b"Check1", 255), (b"other", b"a", 255)],
     [(b"peizhi", b"Check1", b"1"), (b"peizhi", b"Check2", b"0"), (b"new", b"k", b"v")]),
    ("LF line ends", b"[peizhi]\nCheck1=1\nCheck2=0\n",
     [(b"peizhi", b"Check1", 255)], [(b"peizhi", b"Check1", b"0"), (b"peizhi", b"Check3", b"1")]),
    ("lone CR line ends", b"[peizhi]\rCheck1=1\rCheck2=0\r",
     [(b"peizhi", b"Check2", 255)], [(b"peizhi", b"Check2", b"1"), (b"peizhi", b"Check3", b"1")]),
    ("no last line end", b"[peizhi]\r\nCheck1=1",
     [(b"peizhi", b"Check1", 255)], [(b"peizhi", b"Check2", b"1"), (b"x", b"y", b"z")]),
    ("the first of twice", b"[s]\r\nk=1\r\nk=2\r\n[s]\r\nj=3\r\n",
     [(b"s", b"k", 255), (b"s", b"j", 255)], [(b"s", b"k", b"4")]),
    ("Chinese names and values", b"[" + gbk("配置") + b"]\r\n" + gbk("键") + b"=" + gbk("值 中文") + b"\r\n",
     [(gbk("配置"), gbk("键"), 255)], [(gbk("配置"), gbk("键"), gbk("新值")), (gbk("配置"), gbk("另"), gbk("中"))]),
    ("brackets", b"[a]b]\r\nk=1\r\n[open\r\nj=2\r\n[t] junk ]x\r\nm=3\r\n",
     [(b"a]b", b"k", 255), (b"a", b"k", 255), (b"open", b"j", 255), (b"t] junk", b"m", 255)],
     [(b"a]b", b"k", b"5")]),
    ("keys before any section", b"k=0\r\n[s]\r\nk=1\r\n",
     [(b"", b"k", 255), (b"s", b"k", 255)], [(b"s", b"k", b"2")]),
    ("odd blanks", b"[s]\r\na=\x1a1\x1a\r\nb\x0b=\x0c2\x0b\r\nc=\xa1\xa13\xa1\xa1\r\n",
     [(b"s", b"a", 255), (b"s", b"b", 255), (b"s", b"c", 255)], [(b"s", b"c", b"4")]),
    ("a key without a value", b"[s]\r\nk\r\n =1\r\n",
     [(b"s", b"k", 255), (b"s", b"", 255)], [(b"s", b"k", b"1")]),
    ("values written with blanks", b"[s]\r\n",
     [], [(b"s", b"a", b"  lead"), (b"s", b"b", b"trail  "), (b"s", b"c", b"")]),
]

# Files in UTF-16 or UTF-8 behind a byte-order mark: Windows reads and writes
# them in their encoding, values passing through the code page.
UNICODE_TEXT = ("; 注释\r\n[peizhi]\r\nCheck1=1\r\nCheck2 = 0\r\n\r\n[web]\r\n"
                "homepage=https://example.org/中文\r\nemoji=a😀b\r\nkorean=한\r\n")
UNICODE_READS = [(b"peizhi", b"Check1", 255), (b"peizhi", b"Check2", 255),
                 (b"web", b"homepage", 255), (b"web", b"emoji", 255), (b"web", b"korean", 255),
                 (b"web", b"homepage", 22), (b"web", b"emoji", 3)]
UNICODE_WRITES = [(b"peizhi", b"Check1", b"0"), (b"peizhi", b"Check3", b"1"),
                  (gbk("配置"), gbk("键"), gbk("中文值")), (b"web", b"homepage", b"x")]
for name, codec, mark in (("UTF-16 LE", "utf-16-le", b"\xff\xfe"),
                          ("UTF-16 BE", "utf-16-be", b"\xfe\xff"),
                          ("UTF-8 with a mark", "utf-8", b"\xef\xbb\xbf")):
    CASES.append((name, mark + UNICODE_TEXT.encode(codec), UNICODE_READS, UNICODE_WRITES))
CASES.append(("UTF-16 LE, no last line end", b"\xff\xfe" + "[s]\r\nk=中".encode("utf-16-le"),
              [(b"s", b"k", 255)], [(b"s", b"j", b"1")]))
CASES.append(("a mark only", b"\xff\xfe", [(b"s", b"k", 255)], [(b"s", b"k", b"1")]))


# Cases whose file the Windows build reaches through a path over 260 characters.
LONG_PATH_CASES = {"as the program writes it", "the 254-byte cut", "Chinese names and values"}


def hexed(b):
    return b.hex() if b else "-"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Side:
    """One implementation: where its files are and how its probe calls it."""

    def __init__(self, name, folder, run, path, op="", long_folder=None):
        self.name, self.folder, self.run, self.path, self.op = name, folder, run, path, op
        self.long_folder = long_folder

    def file(self, i):
        folder = self.long_folder if self.long_folder and CASES[i][0] in LONG_PATH_CASES \
            else self.folder
        return os.path.join(folder, f"case{i}.ini")

    def gets(self, i, reads, file=None):
        path = self.path(file or self.file(i))
        return [f"{self.op}get {path} {size} {hexed(s)} {hexed(k)}" for s, k, size in reads]

    def sets(self, i, writes):
        return [f"{self.op}set {self.path(self.file(i))} {hexed(s)} {hexed(k)} {hexed(v)}"
                for s, k, v in writes]


def run_probe(side, tmp, tag, lines):
    script = os.path.join(tmp, f"{side.name}-{tag}.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    result = side.run(script)
    if result.returncode != 0:
        raise AssertionError(f"{side.name} probe failed ({result.returncode}): "
                             f"{result.stderr.decode(errors='replace')}")
    out = result.stdout.decode().splitlines()
    if len(out) != len(lines):
        raise AssertionError(f"{side.name} probe answered {len(out)} of {len(lines)} calls")
    return out


def text_of(data):
    """A file's mark and its text: UTF-16 as UTF-8, anything else as it is. Fails
    on a file that is not wholly in the encoding its mark names."""
    for mark, codec in ((b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be"),
                        (b"\xef\xbb\xbf", "utf-8")):
        if data.startswith(mark):
            text = data[len(mark):].decode(codec)
            return mark, text.encode("utf-8") if codec != "utf-8" else data[len(mark):]
    return b"", data


def lines_of(data):
    return re.findall(rb"[^\r\n]*(?:\r\n|\r|\n)|[^\r\n]+$", data)


def line_end(line):
    return line[len(line.rstrip(b"\r\n")):]


def key_of(line):
    text = line.strip(b" \t\r\n\x0b\x0c\x1a")
    if text.startswith(b"[") or not text:
        return None
    return text.split(b"=", 1)[0].strip(b" \t\x0b\x0c\x1a").lower()


class IniAgreementTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ini-agreement-")
        cls.wine = WineProbe(cls.tmp, WINDOWS_PROBE, timeout=120)
        linux = os.path.join(cls.tmp, "linux")
        windows = os.path.join(cls.tmp, "windows-\U0001F600-中文")
        deep = os.path.join(windows, *(["folder-with-a-long-name-" + "x" * 40] * 5))
        reference = os.path.join(cls.tmp, "reference")
        for folder in (linux, deep, reference):
            os.makedirs(folder)
        run_linux = lambda script: subprocess.run([LINUX_PROBE, script], capture_output=True,
                                                  timeout=60)
        cls.sides = [Side("linux", linux, run_linux, lambda p: p),
                     Side("windows", windows, cls.wine.run, windows_path, long_folder=deep),
                     Side("reference", reference, cls.wine.run, windows_path, op="a")]
        assert len(windows_path(cls.sides[1].file(1))) > 260
        # Every side runs the same calls: reads, writes, then reads of the keys written.
        cls.results = {}
        for side in cls.sides:
            lines = []
            for i, (_, data, reads, writes) in enumerate(CASES):
                if data is not None:
                    with open(side.file(i), "wb") as f:
                        f.write(data)
                written = [(s, k, 255) for s, k, _ in writes]
                lines += side.gets(i, reads) + side.sets(i, writes) + side.gets(i, written)
            out = iter(run_probe(side, cls.tmp, "calls", lines))
            for i, (_, _, reads, writes) in enumerate(CASES):
                cls.results[(i, side.name)] = (
                    [next(out) for _ in reads], [next(out) for _ in writes],
                    [next(out) for _ in writes])
        # Each side reads the keys that the other sides' writes left.
        cls.cross = {}
        for side in cls.sides:
            lines = []
            for other in cls.sides:
                for i, (_, _, _, writes) in enumerate(CASES):
                    lines += side.gets(i, [(s, k, 255) for s, k, _ in writes], other.file(i))
            out = iter(run_probe(side, cls.tmp, "cross", lines))
            for other in cls.sides:
                for i, (_, _, _, writes) in enumerate(CASES):
                    cls.cross[(i, side.name, other.name)] = [next(out) for _ in writes]

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_reads_agree(self):
        for i, (name, _, reads, _) in enumerate(CASES):
            for side in ("linux", "windows"):
                with self.subTest(name, side=side):
                    self.assertEqual(self.results[(i, side)][0],
                                     self.results[(i, "reference")][0], f"reads {reads}")

    def test_writes_leave_the_same_values(self):
        for i, (name, _, _, writes) in enumerate(CASES):
            with self.subTest(name):
                expected = self.results[(i, "reference")][2]
                for side in self.sides:
                    self.assertEqual(self.results[(i, side.name)][1], ["ok"] * len(writes),
                                     side.name)
                    self.assertEqual(self.results[(i, side.name)][2], expected,
                                     f"{side.name}: values after {writes}")
                    # Each side's reading of the other sides' files, too; the A
                    # functions cannot name the emoji folder.
                    for other in self.sides:
                        if (side.name, other.name) == ("reference", "windows"):
                            continue
                        self.assertEqual(self.cross[(i, side.name, other.name)], expected,
                                         f"{side.name} reading the file {other.name} wrote")

    def test_windows_build_writes_what_the_a_functions_write(self):
        windows, reference = self.sides[1], self.sides[2]
        for i, (name, _, _, _) in enumerate(CASES):
            with self.subTest(name):
                with open(windows.file(i), "rb") as f, open(reference.file(i), "rb") as g:
                    self.assertEqual(f.read(), g.read())

    def test_linux_write_keeps_every_other_line(self):
        for i, (name, data, _, writes) in enumerate(CASES):
            with self.subTest(name):
                mark, before_text = text_of(data or b"")
                with open(self.sides[0].file(i), "rb") as f:
                    after_bytes = f.read()
                try:
                    after_mark, after_text = text_of(after_bytes)
                except UnicodeDecodeError as e:
                    self.fail(f"not wholly in the encoding of its mark: {e}")
                self.assertEqual(after_mark, mark, "the mark is kept, and none added")
                before, after = lines_of(before_text), lines_of(after_text)
                # A line added after a last line without a line end gives it one.
                if before and not line_end(before[-1]) and len(after) > len(before):
                    before[-1] += b"\r\n"
                # Names as they stand in the text: UTF-8 in a Unicode file.
                name = (lambda b: b.decode("gbk").encode("utf-8")) if mark else (lambda b: b)
                keys = {name(k.strip()).lower() for _, k, _ in writes}
                # New lines end with CR LF; a key's line keeps its own line end.
                ends = {b"\r\n"} | {line_end(line) for line in before}
                sections = {b"[" + name(s.strip()) + b"]" for s, _, _ in writes}
                ops = difflib.SequenceMatcher(a=before, b=after, autojunk=False).get_opcodes()
                for op, a0, a1, b0, b1 in ops:
                    if op == "equal":
                        continue
                    for line in before[a0:a1]:
                        self.assertIn(key_of(line), keys, f"line {line!r} changed or lost")
                    for line in after[b0:b1]:
                        self.assertTrue(key_of(line) in keys or line.strip() in sections,
                                        f"line {line!r} added")
                        self.assertIn(line_end(line), ends, f"line end of {line!r}")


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
