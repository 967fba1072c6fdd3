#!/usr/bin/env python3
"""gtk4-target: a GTK 4 text window for the end-to-end tests on GNOME that records what
it receives, as tail-target (tail_target.cpp) does in an X session.

    gtk4_target.py <window title> <record file>

A Wayland window; with GDK_BACKEND=x11 the same window is an X window (through
XWayland), the control beside it. After every change the record file is replaced as a
whole (written beside it, then renamed), so a reader never sees half of it. It is one
JSON object:
  "text"    the text view's text, line breaks as "\\n"
  "pastes"  every text a paste brought, exactly as it came from the clipboard
  "events"  in order of arrival: "F8", "F9", "F10" when the window receives them itself,
            "Ctrl+V", "Ctrl+Return" (Ctrl+KP_Enter as "Ctrl+Enter"), and "paste" where a
            paste was inserted
  "active"  whether the window has the keyboard focus (is the active window)
  "backend" "wayland" or "x11", as GDK chose
Ctrl+Return and Ctrl+Enter are recorded and swallowed, so that "text" holds exactly what
was pasted or typed.
"""

import json
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

F_KEYS = {Gdk.KEY_F8: "F8", Gdk.KEY_F9: "F9", Gdk.KEY_F10: "F10"}
SWALLOWED = {Gdk.KEY_Return: "Ctrl+Return", Gdk.KEY_KP_Enter: "Ctrl+Enter"}


class Target:
    def __init__(self, app, title, record_path):
        self.record_path = record_path
        self.pastes = []
        self.events = []
        self.window = Gtk.ApplicationWindow(application=app, title=title)
        self.window.set_default_size(640, 400)
        self.view = Gtk.TextView()
        self.buffer = self.view.get_buffer()
        self.window.set_child(self.view)

        keys = Gtk.EventControllerKey()
        # Before the text view's own bindings: a key it uses (F10 opens no menu here,
        # but Ctrl+Return would insert a line break) is seen here first.
        keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
        keys.connect("key-pressed", self.on_key)
        self.window.add_controller(keys)
        self.view.connect("paste-clipboard", self.on_paste)
        self.buffer.connect("changed", lambda _b: self.save())
        self.window.connect("notify::is-active", lambda *_: self.save())

        display = Gdk.Display.get_default()
        self.backend = "x11" if "X11" in type(display).__name__ else "wayland"
        self.save()
        self.window.present()
        self.view.grab_focus()

    def on_key(self, _controller, keyval, _keycode, state):
        ctrl = bool(state & Gdk.ModifierType.CONTROL_MASK)
        if keyval in F_KEYS:
            self.record_event(F_KEYS[keyval])
        elif ctrl and keyval in SWALLOWED:
            self.record_event(SWALLOWED[keyval])
            return True
        elif ctrl and keyval in (Gdk.KEY_v, Gdk.KEY_V):
            self.record_event("Ctrl+V")
        return False

    def on_paste(self, view):
        # The paste is done here, not by the text view, so that the text is recorded as
        # the clipboard gave it.
        view.stop_emission_by_name("paste-clipboard")
        view.get_clipboard().read_text_async(None, self.on_clipboard_text)

    def on_clipboard_text(self, clipboard, result):
        try:
            text = clipboard.read_text_finish(result)
        except GLib.Error as e:
            print(f"gtk4-target: the clipboard gave no text: {e.message}", file=sys.stderr)
            return
        if text is None:
            return
        self.pastes.append(text)
        self.events.append("paste")
        self.buffer.delete_selection(True, True)
        self.buffer.insert_at_cursor(text)
        self.save()

    def record_event(self, name):
        self.events.append(name)
        self.save()

    def save(self):
        start, end = self.buffer.get_bounds()
        record = {"text": self.buffer.get_text(start, end, True), "pastes": self.pastes,
                  "events": self.events, "active": self.window.is_active(),
                  "backend": self.backend}
        partial = self.record_path + ".new"
        with open(partial, "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(partial, self.record_path)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    title, record = sys.argv[1], sys.argv[2]
    app = Gtk.Application(application_id=None)
    targets = []
    app.connect("activate", lambda a: targets.append(Target(a, title, record)))
    return app.run([sys.argv[0]])


if __name__ == "__main__":
    sys.exit(main())
