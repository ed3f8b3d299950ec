#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""org.freedesktop.locale1 on a private system bus, telling one keyboard layout, until it is
stopped. Plain mutter (no GNOME Shell) takes its keymap from there when it starts.

    locale1-standin.py LAYOUT VARIANT OPTIONS     ("-" for an empty variant or options)

DBUS_SYSTEM_BUS_ADDRESS names the bus. Prints "ready" once the name is owned."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """<node><interface name="org.freedesktop.locale1">
<property name="Locale" type="as" access="read"/>
<property name="VConsoleKeymap" type="s" access="read"/>
<property name="VConsoleKeymapToggle" type="s" access="read"/>
<property name="X11Layout" type="s" access="read"/>
<property name="X11Model" type="s" access="read"/>
<property name="X11Variant" type="s" access="read"/>
<property name="X11Options" type="s" access="read"/>
</interface></node>"""


def main():
    if len(sys.argv) != 4:
        print("usage: locale1-standin.py LAYOUT VARIANT OPTIONS", file=sys.stderr)
        return 2
    layout, variant, options = ("" if a == "-" else a for a in sys.argv[1:])
    values = {
        "Locale": GLib.Variant("as", ["LANG=C.UTF-8"]),
        "VConsoleKeymap": GLib.Variant("s", ""),
        "VConsoleKeymapToggle": GLib.Variant("s", ""),
        "X11Layout": GLib.Variant("s", layout),
        "X11Model": GLib.Variant("s", "pc105"),
        "X11Variant": GLib.Variant("s", variant),
        "X11Options": GLib.Variant("s", options),
    }
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object("/org/freedesktop/locale1", info, None,
                        lambda _bus, _sender, _path, _interface, name: values.get(name), None)
    loop = GLib.MainLoop()

    def owned(*_):
        print("ready", flush=True)

    def lost(*_):
        print("locale1-standin.py: the name is taken", file=sys.stderr)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.locale1", Gio.BusNameOwnerFlags.NONE, owned, lost)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
