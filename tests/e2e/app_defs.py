"""What the end-to-end tests know of the program, from its own tables: the windows'
titles, client sizes and controls, the poller's tick and the data files' names, as the
build's app_tables probe writes them (tests/probes/app_tables.cpp); and the data folder
laid down and read back in those names.

CTest gives the tables' path in TAIL_APP_TABLES; a test run by hand without it reads
them from the usual Linux build folder, build/linux.

Sizes and places are in twips, as the definitions give them: 15 to the pixel at 96 dpi.
"""

import json
import os
import shutil
import tempfile

SOURCE_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLES = os.environ.get("TAIL_APP_TABLES") or os.path.join(SOURCE_ROOT, "build", "linux", "tests",
                                                           "app_tables.json")


def _load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        raise FileNotFoundError(f"the program's tables are not built: {path} (build the Linux "
                                "program, or name them in TAIL_APP_TABLES)") from None


class Control:
    def __init__(self, name, table):
        self.name = name
        self.kind = table["kind"]
        self.rect = tuple(table["rect"])  # (left, top, width, height) in its parent
        self.parent = table["parent"]  # a panel's name, "" for the window
        self.interval = table["interval"]  # a timer's, in ms


class Form:
    def __init__(self, name, table):
        self.name = name
        self.title = table["title"]
        self.client = tuple(table["client"])  # (width, height)
        self.centred = table["centred"]
        self.corner = tuple(table["corner"])  # the client area's on the screen, when not centred
        self.controls = {n: Control(n, c) for n, c in table["controls"].items()}

    def rect(self, control):
        """(left, top, width, height) of a control in the window's client area: a panel's
        controls are placed in the panel."""
        c = self.controls[control]
        left, top, width, height = c.rect
        if c.parent:
            parent_left, parent_top, _, _ = self.rect(c.parent)
            left, top = left + parent_left, top + parent_top
        return left, top, width, height


_TABLES = _load(TABLES)
FORMS = {name: Form(name, table) for name, table in _TABLES["forms"].items()}
MAIN, HELP, SPLASH, PAGE = (FORMS[n] for n in ("Form1", "Form2", "Form3", "Form4"))

APP_TITLE = _TABLES["title"]  # the program's message boxes, and the splash's title
MAIN_TITLE = MAIN.title
HELP_TITLE = HELP.title
SPLASH_TITLE = SPLASH.title
PAGE_TITLE = PAGE.title
TICK = _TABLES["tick_ms"] / 1000  # the poller's interval, seconds
SPLASH_SECONDS = SPLASH.controls["Timer1"].interval / 1000  # before the main window shows
# The tray menu's entries (F01, F02 under F00), top to bottom.
TRAY_MENU = [c.name for c in MAIN.controls.values() if c.kind == "Menu" and c.parent]



class Slot:
    """A tail slot: its key and its controls in the main window, each by its role."""

    def __init__(self, table):
        self.number = table["number"]
        self.key = table["key"]  # the hotkey, by its xdotool name ("F8")
        self.label = table["label"]
        self.text = table["text"]  # the text box
        self.check = table["check"]  # the option: a reply follows the paste
        self.lock = table["lock"]  # the lock button, beyond the client area
        self.paste = table["paste"]  # 粘贴入内: the clipboard's text into the slot
        self.takes_key = table["takes_key"]  # the key is taken, not watched, while it has text


SLOT = {s["number"]: Slot(s) for s in _TABLES["slots"]}  # by number, 1 to 3

DATA_FOLDER = _TABLES["data_folder"]  # beside the program
DATA_HOME_FOLDER = _TABLES["data_home_folder"]  # in the data home, for an installed program
TAIL_FILES = tuple(_TABLES["tail_files"])  # slots 1 to 3
OPTIONS_FILE = _TABLES["options_file"]
TAIL_FILE_LIMIT = _TABLES["tail_file_limit"]  # the most bytes a tail file may have
SKIN_LIBRARY = _TABLES["skin_library"]  # without the desktop's suffix
SKIN_FILE = _TABLES["skin_file"]


def pixels(twips, dpi=96):
    """Pixels for a length in twips, rounded to nearest as the program rounds them."""
    scaled = twips * dpi
    return (scaled + 720) // 1440 if scaled >= 0 else -((-scaled + 720) // 1440)


SPLASH_PIXELS = tuple(pixels(v) for v in SPLASH.client)  # the splash's size at 96 dpi


# --- the data folder ---------------------------------------------------------------------

def tail_file_bytes(text):
    """A tail file as the program writes it: the text in GBK, then CR LF."""
    return text.encode("gbk") + b"\r\n"


def data_file(app, name):
    """A file of the data folder beside the program in `app`."""
    return os.path.join(app, DATA_FOLDER, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def read_tail_file(app, slot):
    return read(data_file(app, TAIL_FILES[slot - 1]))


def snapshot(app):
    """Every data file's bytes, by name."""
    return {n: read(data_file(app, n)) for n in TAIL_FILES + (OPTIONS_FILE,)}


def prepare_app(app_dir, dest_root, tails=None, options=None, raw_tails=None):
    """Copies the program's folder `app_dir` to a fresh folder under `dest_root` and
    lays down its data files; returns the new folder.

    tails: {slot: text} for slots 1..3, each written as tail_file_bytes(text); a slot
    not given gets an empty file (the program needs all three).
    raw_tails: {slot: bytes} written as they are, for odd files.
    options: {slot: value} written to the options file as [peizhi] CheckN=value; None
    writes no options file."""
    if not os.path.isdir(app_dir):
        raise FileNotFoundError(f"program folder not found: {app_dir}")
    dest = tempfile.mkdtemp(prefix="app-", dir=dest_root)
    shutil.copytree(app_dir, dest, dirs_exist_ok=True, symlinks=True)
    os.makedirs(os.path.join(dest, DATA_FOLDER), exist_ok=True)
    tails = tails or {}
    raw_tails = raw_tails or {}
    for slot, name in enumerate(TAIL_FILES, start=1):
        if slot in raw_tails:
            content = raw_tails[slot]
        elif slot in tails:
            content = tail_file_bytes(tails[slot])
        else:
            content = b""
        with open(data_file(dest, name), "wb") as f:
            f.write(content)
    if options is not None:
        lines = ["[peizhi]"] + [f"Check{slot}={value}" for slot, value in sorted(options.items())]
        with open(data_file(dest, OPTIONS_FILE), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
    return dest
