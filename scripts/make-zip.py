#!/usr/bin/env python3
"""Makes a zip whose bytes depend only on its files' contents: entries in sorted
order, every time stamp SOURCE_DATE_EPOCH (the commit's time; 1980-01-01 when unset),
fixed permissions and one compression level.

    make-zip.py OUT.zip NAME=SOURCE [NAME=SOURCE ...]

NAME is the path inside the zip (folders with "/"). A SOURCE written "notepad:PATH"
is a UTF-8 text for Windows' Notepad: stored with a byte-order mark and CR LF line
ends, which every Notepad reads as UTF-8 whatever the system's code page. Other
files are stored as they are.
"""

import os
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01, the earliest time a zip entry can hold


def stamp():
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", DOS_EPOCH)), DOS_EPOCH)
    return time.gmtime(epoch)[:6]


def content(source):
    notepad = source.startswith("notepad:")
    with open(source[len("notepad:"):] if notepad else source, "rb") as f:
        data = f.read()
    if notepad:
        text = data.decode("utf-8").lstrip("\ufeff").replace("\r\n", "\n")
        data = "\ufeff".encode("utf-8") + text.replace("\n", "\r\n").encode("utf-8")
    return data


def entry(name, is_dir):
    info = zipfile.ZipInfo(name, date_time=stamp())
    info.create_system = 3  # Unix, so that the modes below are read
    if is_dir:
        info.external_attr = (0o40755 << 16) | 0x10
    else:
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, pairs = argv[1], [a.split("=", 1) for a in argv[2:]]
    files = {name: source for name, source in pairs}
    folders = {name[:i + 1] for name in files for i, c in enumerate(name) if c == "/"}
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for name in sorted(folders | set(files)):
            if name in folders:
                z.writestr(entry(name, True), b"")
            else:
                data = content(files[name])
                info = entry(name, False)
                if not data:
                    info.compress_type = zipfile.ZIP_STORED
                z.writestr(info, data, compresslevel=9)
    os.replace(tmp, out)


if __name__ == "__main__":
    main(sys.argv)
