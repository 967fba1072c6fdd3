"""Pastes into programs that no one here wrote, as users paste: a browser showing a
reply page that posts on Ctrl+Enter, and editors that save the pasted text to a file.
F10 is the menu key of all of them, and each takes line ends its own way.

RealTargetTestCase starts one session and one program per class (its `program` is a
linux_program.LinuxProgram or WineProgram); a desktop's test module starts the real target
once per class too and mixes in the cases below.
"""

import json
import os
import unittest

from app_defs import MAIN_TITLE, SLOT, TICK
from program_base import KEYS, click_control
from waits import WaitTimeout, holds_for, wait_until

# The slots' texts: lines in GBK, lines with characters GBK lacks (their tail files are
# UTF-8 with a byte-order mark, as the program writes them), and both in slot 3.
TEXTS = {
    1: "星鹿仔的小尾巴：第一行\r\n第二行，楼主好人！\r\n\r\n空一行之后",
    2: "表情 😀 不在 GBK 里\r\n第二行 ✨ end",
    3: "三号尾巴 F10\r\n第二行 🎉\r\n第三行",
}
# Bounds of waits that end early once what they wait for has come.
PASTE_BOUND = 8.0
TARGET_START_BOUND = 90.0  # a browser's first start on a busy machine


def tail_file(text):
    """A tail file as the program writes it: GBK when the text fits, else UTF-8 with a
    byte-order mark; then CR LF."""
    try:
        return text.encode("gbk") + b"\r\n"
    except UnicodeEncodeError:
        return b"\xef\xbb\xbf" + text.encode("utf-8") + b"\r\n"


# A reply box that posts on Ctrl+Enter and clears itself, as a forum's does, and takes
# a paste in a later step, as its rich editor does. It tells the test server, in order,
# what each paste brought, the F keys that reached it and the text it posted.
REPLY_TITLE = "回帖测试"
REPLY_PAGE = f"""<!doctype html>
<html><head><meta charset="utf-8"><title>{REPLY_TITLE}</title>
<style>html, body, textarea {{margin: 0; width: 100%; height: 100%; box-sizing: border-box}}</style>
</head><body><textarea id="reply" autofocus></textarea>
<script>
let n = 0;
const box = document.getElementById("reply");
function tell(kind, data) {{
  fetch("/event", {{method: "POST", body: JSON.stringify(Object.assign({{n: n++, kind}}, data))}});
}}
// As the forums' rich editors do, the paste is taken over and its text inserted in a
// later step: a Ctrl+Enter handled before that step would post the reply without it.
box.addEventListener("paste", e => {{
  e.preventDefault();
  const text = e.clipboardData.getData("text/plain");
  tell("paste", {{text}});
  const at = box.selectionStart, end = box.selectionEnd;
  setTimeout(() => box.setRangeText(text.replace(/\\r\\n/g, "\\n"), at, end, "end"), 80);
}});
box.addEventListener("keydown", e => {{
  if (/^F[0-9]+$/.test(e.key)) tell("key", {{key: e.key}});
  if (e.key === "Enter" && e.ctrlKey) {{
    e.preventDefault();
    tell("post", {{text: box.value}});
    box.value = "";
  }}
}});
tell("ready", {{}});
</script></body></html>""".encode("utf-8")


class ReplyPage:
    """What the reply page told the server (page_server.PageServer), in its order."""

    def __init__(self, server):
        self.server = server

    def events(self, since=0):
        told = sorted((json.loads(body) for body in list(self.server.posts)),
                      key=lambda e: e["n"])
        return told[since:]

    def of(self, kind, since=0):
        return [e for e in self.events(since) if e["kind"] == kind]


class RealTargetTestCase(unittest.TestCase):
    """One session and one program per class, with TEXTS in its slots."""

    program = None  # a program_base.Program, set by the desktop's module
    options = {}

    @classmethod
    def setUpClass(cls):
        cls.program.check()
        cls.x = cls.program.session(cls)
        x = cls.x
        cls.app = cls.program.prepare_app(
            x, options=cls.options, raw_tails={s: tail_file(t) for s, t in TEXTS.items()})
        cls.proc = cls.program.start(x, cls.app)
        cls.addClassCleanup(x.stop, cls.proc)
        cls.main_window = cls.program.wait_window(x, MAIN_TITLE, cls.proc)

    def press(self, key):
        self.program.press(self.x, key)

    def target_state(self):
        """What the target shows of itself, for a failure's message."""
        return ""

    def wait(self, predicate, message, timeout=PASTE_BOUND, interval=0.05):
        """wait_until, failing with the target's state, a screenshot, the session folder
        kept and the program's output."""
        try:
            return wait_until(predicate, timeout=timeout, interval=interval, message=message)
        except WaitTimeout as e:
            shot = self.x.screenshot()
            raise AssertionError(f"{e}\n  target: {self.target_state()}\n  screenshot: {shot}\n"
                                 f"  session folder kept: {self.x.preserve()}\n"
                                 f"  program output:\n{self.x.log(self.proc)}") from None


class ReplyPageCases:
    """The browser shows REPLY_PAGE from `server` in `browser`, its window, with the
    focus in the reply box. The options: slot 2 and 3 ticked, slot 1 not."""

    options = {1: 0, 2: 1, 3: 1}

    def target_state(self):
        return json.dumps(self.page.events()[-8:], ensure_ascii=False)

    def posted(self, text):
        """The text the page posts for a paste of `text`: a text area has LF line ends."""
        return text.replace("\r\n", "\n")

    def paste_into_page(self, key, slot, option, hold=False):
        """Presses `key` in the page (holds it over three ticks with `hold`) and checks
        what the page received and posted."""
        x, page, text = self.x, self.page, TEXTS[slot]
        x.activate(self.browser)
        # Should a menu have taken the focus, Escape leaves it and a click in the box,
        # which fills the page, takes the focus back there.
        x.key("Escape")
        _, _, width, height = x.geometry(self.browser)
        x.click(width // 2, height * 3 // 4, window=self.browser)
        mark = len(page.events())
        if hold:
            self.addCleanup(x.key_up, key)
            x.key_down(key)
            self.wait(lambda: len(page.of("paste", mark)) >= 2, f"{key} held pastes at every tick",
                      timeout=3 * TICK + PASTE_BOUND)
            x.key_up(key)
        else:
            self.press(key)
        self.wait(lambda: page.of("paste", mark), f"{key} pastes into the page")
        keys = [e["key"] for e in page.of("key", mark)]
        self.assertEqual(keys, [] if key == "F10" else [key],
                         "F10 is taken from the page, F8 and F9 reach it")
        if option:
            post = self.wait(lambda: page.of("post", mark), "Ctrl+Enter posts the reply")[0]
        else:
            holds_for(lambda: not page.of("post", mark), 2 * TICK, message="nothing is posted")
            x.key("ctrl+Return")  # the user posts it
            post = self.wait(lambda: page.of("post", mark), "the user's Ctrl+Enter posts")[0]
        pastes = [e["text"] for e in page.of("paste", mark) if e["n"] < post["n"]]
        self.assertEqual(pastes, [self.program.pasted(text)] * len(pastes))
        self.assertEqual(post["text"], self.posted(text) * len(pastes))

    def test_keys_paste_and_post_into_the_reply_page(self):
        # F10 first, with its option, then the keys that are watched only, then F10
        # again once a click in the main window has unticked slot 3's option.
        for key, slot, option in (("F10", 3, True), ("F8", 1, False), ("F9", 2, True)):
            with self.subTest(key=key):
                self.paste_into_page(key, slot, option)
        self.x.activate(self.main_window)
        click_control(self.x, self.main_window, "Form1", SLOT[3].check)  # slot 3's option
        with self.subTest("F10 unticked"):
            self.paste_into_page("F10", 3, False)
        with self.subTest("F10 held"):
            self.paste_into_page("F10", 3, False, hold=True)


class EditorCases:
    """An editor, `editor` its window, has `document` open; its Ctrl+S saves it."""

    def saved(self, text):
        """The bytes the editor saves for a paste of the slot's `text`."""
        raise NotImplementedError

    def target_state(self):
        with open(self.document, "rb") as f:
            return f"{self.document} holds {f.read()!r}"

    def test_each_key_pastes_its_slot_into_the_editor(self):
        x = self.x
        # The test neither reads nor writes the clipboard while the program pastes:
        # under Wine a read opens the Windows clipboard for a moment (a paste that came
        # then found it held and did nothing), and a text an X client puts there is
        # copied into Wine's clipboard a moment later (over the slot's text, once).
        watch = x.start([os.environ["SELECTION_WATCH"]], name="selection-watch")
        self.addCleanup(x.stop, watch)

        def owners():
            return sum(line.startswith("owner ") for line in x.log(watch).splitlines())

        wait_until(lambda: "watching" in x.log(watch), message="selection-watch is ready")
        for slot, key in KEYS.items():
            with self.subTest(key=key):
                text = TEXTS[slot]
                x.activate(self.editor)
                x.key("Escape")  # a menu that an earlier case opened
                x.key("ctrl+a")  # the paste replaces everything
                before = owners()
                self.press(key)
                # The program puts the text on the clipboard and sends Ctrl+V at once.
                self.wait(lambda: owners() > before, f"{key} puts slot {slot} on the clipboard")

                def saved():
                    x.key("ctrl+s")
                    with open(self.document, "rb") as f:
                        return f.read() == self.saved(text)

                self.wait(saved, f"the editor saves slot {slot}'s text as pasted by {key}",
                          interval=0.3)
