#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""One keyboard for a test, through mutter's RemoteDesktop D-Bus API, for as long as stdin is open.

    mutter-keyboard.py [WL-KEYBOARD LAYOUT VARIANT OPTIONS]

Reads the commands of tools/wayland/wl-keyboard (type TEXT | keysyms NAME... | key [MOD+]NAME |
sync), one a line, and answers each with "ok" (or "error") once mutter has taken it.
DBUS_SESSION_BUS_ADDRESS names mutter's bus. Without a layout, keys go as keysyms, which mutter
finds on its own keymap. With one (the layout mutter was started with), "keysyms" and "key" press
real keycodes, Shift and AltGr as keys, as WL-KEYBOARD --plan reckons them on that layout; "type"
still sends keysyms."""
import subprocess
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

MODIFIERS = {"alt": 0xFFE9, "ctrl": 0xFFE3, "shift": 0xFFE1}
MODIFIER_NAMES = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}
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

    layout = sys.argv[1:5]

    def plan(*names):
        """The evdev key events that type the keysyms on the layout, as (code, pressed)."""
        out = subprocess.run([layout[0], "--plan", *layout[1:], *names], capture_output=True, text=True)
        if out.returncode != 0:
            raise ValueError(out.stderr.strip() or "no keys for " + " ".join(names))
        return [(int(code), down == "1") for code, down in (line.split() for line in out.stdout.splitlines())]

    def keycodes(events):
        for code, down in events:
            call(session, iface, "NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, down)))

    def combo(chord):
        *mods, name = chord.split("+")
        if any(m not in MODIFIERS for m in mods):
            raise ValueError("unknown key " + chord)
        if not layout:
            sym = NAMES.get(name, ord(name) if len(name) == 1 else None)
            if sym is None:
                raise ValueError("unknown key " + chord)
            tap(sym, [MODIFIERS[m] for m in mods])
            return
        held = [plan(MODIFIER_NAMES[m])[0] for m in mods]
        keycodes(held + plan(name) + [(code, False) for code, _ in reversed(held)])

    # mutter makes the virtual keyboard at its first key and only then gives the seat a keyboard:
    # a key sent before a client has bound that keyboard is lost, so make it now.
    if layout:
        keycodes(plan("Shift_L"))
    else:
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
            elif line.startswith("keysyms ") and layout:
                keycodes(plan(*line[8:].split()))
            elif line.startswith("key "):
                combo(line[4:])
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
    if len(sys.argv) not in (1, 5):
        sys.exit("usage: mutter-keyboard.py [WL-KEYBOARD LAYOUT VARIANT OPTIONS]")
    main()
