"""The tray hosts an X session can run, as a part of XSession: trayer, an XEmbed
notification area, and xfce4-panel's status tray, a StatusNotifier host on the
session's own D-Bus session bus (as KDE, Xfce, LXQt and GNOME with AppIndicator have);
and what a test reads of them: the icons docked, the items registered, where the
panel draws its icons, the host's pop-up menu."""

import collections
import os
import re

from waits import wait_until


class TrayHosts:
    """Mixed into XSession, whose processes, windows and pixels it uses."""

    # trayer's width: as wide as its icons ask.
    TRAYER_WIDTH = ("--widthtype", "request")

    def start_trayer(self):
        """Starts trayer as the notification area host and waits for its window."""
        self.trayer = self.start(
            ["trayer", "--edge", "top", "--align", "right", *self.TRAYER_WIDTH,
             "--height", "24", "--SetDockType", "true", "--transparent", "false"],
            name="trayer",
        )
        # Its panel is left unmapped at times while no icon is docked: wait for it to exist.
        wait_until(
            lambda: self.alive(self.trayer) and self.find_windows(
                pid=self.trayer.pid, name="panel", visible=False),
            timeout=15, message="trayer's panel exists")
        return self.trayer

    # xfce4-panel's settings: one panel along the top edge holding only the status
    # tray, which hosts StatusNotifier items (and XEmbed icons).
    PANEL_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""
    PANEL_SIZE = 30

    def start_session_bus(self):
        """Starts a D-Bus session bus for the session's processes."""
        bus = self.path("runtime", "bus")
        self.bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + bus], name="dbus-daemon")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        wait_until(lambda: self.alive(self.bus) and self.dbus_call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"),
            timeout=15, message="the session bus answers")

    def start_notifier_host(self):
        """Starts xfce4-panel on the session bus as the StatusNotifier host; waits until
        the host watches for items."""
        if self.bus is None:
            self.start_session_bus()
        settings = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                                "xfce-perchannel-xml")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "xfce4-panel.xml"), "w") as f:
            f.write(self.PANEL_SETTINGS.replace("{size}", str(self.PANEL_SIZE)))
        self.panel = self.start(["xfce4-panel"], name="xfce4-panel")
        wait_until(lambda: self.alive(self.panel) and "true" in self.notifier_property(
            "IsStatusNotifierHostRegistered"), timeout=30,
            message="xfce4-panel hosts StatusNotifier items")
        return self.panel

    def dbus_call(self, dest, path, method, *args):
        """Calls a method on the session bus; its printed reply, "" on an error."""
        result = self.run(["dbus-send", "--session", "--print-reply", "--dest=" + dest, path,
                           method, *args], check=False)
        return result.stdout if result.returncode == 0 else ""

    def notifier_property(self, name):
        """A property of the StatusNotifier watcher, as dbus-send prints it."""
        return self.dbus_call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                              "org.freedesktop.DBus.Properties.Get",
                              "string:org.kde.StatusNotifierWatcher", "string:" + name)

    def notifier_items(self):
        """The StatusNotifier items registered with the host: "service/path" each."""
        return re.findall(r'string "([^"]+)"', self.notifier_property(
            "RegisteredStatusNotifierItems"))

    def notifier_item_property(self, item, name):
        service, _, path = item.partition("/")
        return self.dbus_call(service, "/" + path, "org.freedesktop.DBus.Properties.Get",
                              "string:org.kde.StatusNotifierItem", "string:" + name)

    def panel_icons(self):
        """Where the panel shows icons: (left, top, width, height) on the screen of what
        differs from the panel's background, None when it shows none."""
        size = self.PANEL_SIZE
        width, height = size * 20, size
        colours = self.colours(0, 0, width, height)
        background = collections.Counter(colours).most_common(1)[0][0]
        columns, rows = set(), set()
        # Away from the panel's edges, which may have a border line of their own.
        for y in range(2, height - 2):
            for x in range(2, width - 2):
                if colours[y * width + x] != background:
                    columns.add(x)
                    rows.add(y)
        if not columns:
            return None
        return (min(columns), min(rows), max(columns) - min(columns) + 1,
                max(rows) - min(rows) + 1)


    def tray_icons(self):
        """The windows docked in trayer's panel: one per tray icon shown."""
        if self.trayer is None:
            raise RuntimeError("the session has no tray host (trayer=True)")
        panels = self.find_windows(pid=self.trayer.pid, name="panel", visible=False)
        icons = []
        for panel in panels:
            out = self.run(["xwininfo", "-children", "-id", str(panel)], check=False).stdout
            for line in out.splitlines():
                m = re.match(r"\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+", line)
                if m and int(m.group(2)) > 1 and int(m.group(3)) > 1:
                    icons.append(int(m.group(1), 16))
        return icons


    def popup_menu(self):
        """A pop-up menu on the screen (one a tray host shows), None when there is none."""
        for wid in self.xdotool("search", "--onlyvisible", "--name", "", check=False).split():
            out = self.run(["xprop", "-id", wid, "_NET_WM_WINDOW_TYPE"], check=False).stdout
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in out:
                return int(wid)
        return None

