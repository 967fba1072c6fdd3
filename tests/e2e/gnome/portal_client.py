#!/usr/bin/env python3
"""A stand-in for a program that asks GNOME's portals for what a paster needs: F8, F9
and F10 as global shortcuts and a remote desktop keyboard, kept for the next start. It
lets the tests check their own handling of the consent dialogs without the program.

    portal_client.py APP_ID [RESTORE_TOKEN]

APP_ID names an installed desktop entry (a program outside a sandbox registers itself
by it first). Prints one JSON line per step: {"step": "shortcuts", "code", "bound"},
{"step": "remote_desktop", "code", "restore_token"}, then {"step": "done"}; it then
stays (the sessions live as long as it does) until its input closes.
"""

import json
import sys

from gi.repository import Gio, GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
BUS = Gio.bus_get_sync(Gio.BusType.SESSION, None)
LOOP = GLib.MainLoop()
_tokens = 0


def say(**fields):
    print(json.dumps(fields), flush=True)


def request(iface, method, args_before, options, signature):
    """Calls a portal method that answers through a Request object; returns its
    (code, results)."""
    global _tokens
    _tokens += 1
    token = f"tailprobe{_tokens}"
    sender = BUS.get_unique_name()[1:].replace(".", "_")
    path = f"{PATH}/request/{sender}/{token}"
    answer = {}

    def on_response(_c, _s, _p, _i, _n, params):
        answer["code"], answer["results"] = params.unpack()
        LOOP.quit()

    sub = BUS.signal_subscribe(PORTAL, "org.freedesktop.portal.Request", "Response", path,
                               None, Gio.DBusSignalFlags.NO_MATCH_RULE, on_response)
    options = dict(options, handle_token=GLib.Variant("s", token))
    BUS.call_sync(PORTAL, PATH, iface, method,
                  GLib.Variant(signature, (*args_before, options)), None,
                  Gio.DBusCallFlags.NONE, -1, None)
    LOOP.run()
    BUS.signal_unsubscribe(sub)
    return answer["code"], answer["results"]


def session_options(token):
    return {"session_handle_token": GLib.Variant("s", token)}


def main():
    app_id = sys.argv[1]
    restore = sys.argv[2] if len(sys.argv) > 2 else ""
    BUS.call_sync(PORTAL, PATH, "org.freedesktop.host.portal.Registry", "Register",
                  GLib.Variant("(sa{sv})", (app_id, {})), None, Gio.DBusCallFlags.NONE,
                  -1, None)

    gs = "org.freedesktop.portal.GlobalShortcuts"
    _, results = request(gs, "CreateSession", (), session_options("tailgs"), "(a{sv})")
    session = results["session_handle"]
    shortcuts = [(k, {"description": GLib.Variant("s", f"paste slot {k}"),
                      "preferred_trigger": GLib.Variant("s", k)}) for k in ("F8", "F9", "F10")]
    code, results = request(gs, "BindShortcuts", (session, shortcuts, ""), {},
                            "(oa(sa{sv})sa{sv})")
    say(step="shortcuts", code=code, bound=sorted(s[0] for s in results.get("shortcuts", [])))

    rd = "org.freedesktop.portal.RemoteDesktop"
    _, results = request(rd, "CreateSession", (), session_options("tailrd"), "(a{sv})")
    session = results["session_handle"]
    options = {"types": GLib.Variant("u", 1), "persist_mode": GLib.Variant("u", 2)}
    if restore:
        options["restore_token"] = GLib.Variant("s", restore)
    request(rd, "SelectDevices", (session,), options, "(oa{sv})")
    code, results = request(rd, "Start", (session, ""), {}, "(osa{sv})")
    say(step="remote_desktop", code=code, restore_token=results.get("restore_token", ""))
    say(step="done")
    sys.stdin.read()


if __name__ == "__main__":
    main()
