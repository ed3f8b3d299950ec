#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""One keyboard for a test, through mutter's RemoteDesktop D-Bus API, for as long as stdin is open.

Reads the commands of tools/wayland/wl-keyboard (type TEXT | key [MOD+]NAME | sync), one a line, and
answers each with "ok" (or "error") once mutter has taken it. DBUS_SESSION_BUS_ADDRESS names
mutter's bus."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

MODIFIERS = {"alt": 0xFFE9, "ctrl": 0xFFE3, "shift": 0xFFE1}
NAMES = {"Escape": 0xFF1B, "Return": 0xFF0D, "F4": 0xFFC1, "BackSpace": 0xFF08, "Tab": 0xFF09}


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(path, iface, method, args=None):
        return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, iface, method, args, None,
                             Gio.DBusCallFlags.NONE, -1, None)

    (session,) = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                      "CreateSession").unpack()
    iface = "org.gnome.Mutter.RemoteDesktop.Session"
    call(session, iface, "Start")

    def keysym(sym, pressed):
        call(session, iface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, pressed)))

    def tap(sym, mods=()):
        for m in mods:
            keysym(m, True)
        keysym(sym, True)
        keysym(sym, False)
        for m in reversed(mods):
            keysym(m, False)

    # mutter makes the virtual keyboard at its first key and only then gives the seat a keyboard:
    # a key sent before a client has bound that keyboard is lost, so make it now.
    tap(MODIFIERS["shift"])
    call("/org/gnome/Mutter/RemoteDesktop", "org.freedesktop.DBus.Peer", "Ping")
    print("ready", flush=True)
    for line in sys.stdin:
        line = line.rstrip("\n")
        ok = True
        try:
            if line.startswith("type "):
                for ch in line[5:]:
                    tap(ord(ch))
            elif line.startswith("key "):
                *mods, name = line[4:].split("+")
                sym = NAMES.get(name, ord(name) if len(name) == 1 else None)
                if sym is None or any(m not in MODIFIERS for m in mods):
                    raise ValueError("unknown key " + line[4:])
                tap(sym, [MODIFIERS[m] for m in mods])
            elif line != "sync":
                raise ValueError("unknown command " + line)
            # A call answered after the keys: mutter has taken everything before it.
            call("/org/gnome/Mutter/RemoteDesktop", "org.freedesktop.DBus.Peer", "Ping")
        except (GLib.Error, ValueError) as error:
            print("mutter-keyboard:", error, file=sys.stderr)
            ok = False
        print("ok" if ok else "error", flush=True)
    call(session, iface, "Stop")


if __name__ == "__main__":
    main()
