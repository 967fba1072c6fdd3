#!/usr/bin/env python3
"""The test's hands and eyes inside the headless GNOME session (run in the root, with
the session's environment, by gnome_session.py).

Reads one JSON request a line on stdin and answers each with one JSON line on stdout:
  {"op": "keysym", "name": "F8", "pressed": true}     a key through mutter's own
                                                        remote desktop session
  {"op": "motion", "dx": 10, "dy": -4}                 the pointer, relative
  {"op": "button", "button": 272, "pressed": true}    evdev BTN_LEFT is 272
  {"op": "screenshot", "path": "/tmp/x.png"}           through the Screenshot portal
  {"op": "overview"}                                   whether the overview shows
  {"op": "windows"}                                    the accessible windows of the
      session's GTK programs: their program, title, whether active, and for the
      active one the focused widget and every toggle's state
Answers are {"ok": ...} or {"error": "..."}. The first line it writes, {"ready": true},
says that the remote desktop session runs and a first harmless key and move have been
sent: what a new virtual keyboard or pointer gets first is lost.
"""

import json
import os
import shutil
import sys
import time
import urllib.parse

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gdk, Gio, GLib  # noqa: E402

MUTTER = "org.gnome.Mutter.RemoteDesktop"
PORTAL = "org.freedesktop.portal.Desktop"


# Held for the whole run: mutter ends a remote desktop session when the connection that
# made it closes, and a connection no one refers to is closed.
BUS = None


def bus():
    global BUS
    BUS = BUS or Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return BUS


def call(name, path, iface, method, args, reply=None):
    return bus().call_sync(name, path, iface, method, args,
                           GLib.VariantType(reply) if reply else None,
                           Gio.DBusCallFlags.NONE, 10000, None)


def retried(attempt, errors, bound=30.0):
    """attempt() again while it fails with one of the D-Bus `errors`, up to `bound` s."""
    deadline = time.monotonic() + bound
    while True:
        try:
            return attempt()
        except GLib.Error as e:
            if not any(name in e.message for name in errors) or time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Driver:
    def __init__(self):
        self.loop = GLib.MainLoop()
        # Mutter's service may not be on the bus yet when the shell's sockets are up.
        self.session = retried(lambda: call(MUTTER, "/org/gnome/Mutter/RemoteDesktop", MUTTER,
                                            "CreateSession", None, "(o)").unpack()[0],
                               ("ServiceUnknown", "NameHasNoOwner"))
        # The new session's object shows its interface a moment after CreateSession
        # answered.
        retried(lambda: self._session_call("Start", None), ("UnknownMethod",))
        # The first events of a new virtual keyboard and pointer are lost (mutter adds
        # each device when it is first used): a modifier tap and a move there and back
        # harm nothing.
        self.keysym("Shift_L", True)
        self.keysym("Shift_L", False)
        self.motion(1, 0)
        self.motion(-1, 0)
        Atspi.init()
        # Screenshots without asking: the permission a user gives a program that is not
        # a sandboxed app ("" is its id).
        call("org.freedesktop.impl.portal.PermissionStore",
             "/org/freedesktop/impl/portal/PermissionStore",
             "org.freedesktop.impl.portal.PermissionStore", "SetPermission",
             GLib.Variant("(sbssas)", ("screenshot", True, "screenshot", "", ["yes"])))

    def _session_call(self, method, args):
        call(MUTTER, self.session, MUTTER + ".Session", method, args)

    def keysym(self, name, pressed):
        value = Gdk.keyval_from_name(name)
        if not value or value == 0xFFFFFF:
            raise ValueError(f"no keysym named {name!r}")
        self._session_call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (value, pressed)))
        return value

    def motion(self, dx, dy):
        self._session_call("NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))

    def button(self, button, pressed):
        self._session_call("NotifyPointerButton", GLib.Variant("(ib)", (button, pressed)))

    def overview(self):
        value = call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties",
                     "Get", GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")),
                     "(v)").unpack()[0]
        return bool(value)

    def screenshot(self, dest):
        token = f"tail{os.getpid()}_{int(time.monotonic() * 1000)}"
        sender = bus().get_unique_name()[1:].replace(".", "_")
        request = f"/org/freedesktop/portal/desktop/request/{sender}/{token}"
        answer = {}

        def on_response(_conn, _sender, _path, _iface, _signal, params):
            answer["code"], answer["results"] = params.unpack()
            self.loop.quit()

        sub = bus().signal_subscribe(PORTAL, "org.freedesktop.portal.Request", "Response",
                                     request, None, Gio.DBusSignalFlags.NO_MATCH_RULE,
                                     on_response)
        try:
            options = {"handle_token": GLib.Variant("s", token),
                       "interactive": GLib.Variant("b", False)}
            call(PORTAL, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Screenshot",
                 "Screenshot", GLib.Variant("(sa{sv})", ("", options)))
            timer = GLib.timeout_add(10000, self._give_up, answer)
            self.loop.run()
            if "timed_out" not in answer:
                GLib.source_remove(timer)
        finally:
            bus().signal_unsubscribe(sub)
        if answer.get("code") != 0:
            raise RuntimeError(f"the screenshot was refused: {answer}")
        source = urllib.parse.unquote(urllib.parse.urlparse(answer["results"]["uri"]).path)
        shutil.move(source, dest)
        return dest

    def _give_up(self, answer):
        answer["timed_out"] = True
        self.loop.quit()
        return GLib.SOURCE_REMOVE

    def windows(self):
        found = []
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            for j in range(app.get_child_count()):
                win = app.get_child_at_index(j)
                if win is None:
                    continue
                states = win.get_state_set()
                entry = {"program": app.get_name(), "title": win.get_name(),
                         "active": states.contains(Atspi.StateType.ACTIVE)}
                if entry["active"]:
                    entry["focus"], entry["toggles"] = self._focus_and_toggles(win)
                found.append(entry)
        return found

    def _focus_and_toggles(self, win):
        focus, toggles = None, {}
        stack = [win]
        while stack:
            node = stack.pop()
            try:
                states = node.get_state_set()
                role = node.get_role_name()
                name = node.get_name()
                if states.contains(Atspi.StateType.FOCUSED):
                    focus = {"role": role, "name": name}
                if role in ("toggle button", "check box", "switch"):
                    toggles[name] = states.contains(Atspi.StateType.CHECKED)
                stack.extend(c for k in range(node.get_child_count())
                             if (c := node.get_child_at_index(k)) is not None)
            except GLib.Error:
                continue  # a widget gone while it was read
        return focus, toggles

    def handle(self, request):
        op = request["op"]
        if op == "keysym":
            return self.keysym(request["name"], request["pressed"])
        if op == "motion":
            return self.motion(request["dx"], request["dy"])
        if op == "button":
            return self.button(request["button"], request["pressed"])
        if op == "screenshot":
            return self.screenshot(request["path"])
        if op == "overview":
            return self.overview()
        if op == "windows":
            return self.windows()
        raise ValueError(f"unknown request {op!r}")


def main():
    driver = Driver()
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        try:
            answer = {"ok": driver.handle(json.loads(line))}
        except Exception as e:  # every failure goes back to the test, which names it
            answer = {"error": f"{type(e).__name__}: {e}"}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
