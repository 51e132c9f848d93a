#!/usr/bin/python3
"""Prints the focus a screen reader hears from a program through AT-SPI, for a while.

Usage: hear_focus.py PROGRAM_NAME SECONDS
Prints "listening" once its listeners are registered, then one line "<role>\t<name>" for every
focus event (and every object that says it gained the focused state) of that program, until
SECONDS have passed.
"""
import sys

import pyatspi
from gi.repository import GLib


def main():
    name = sys.argv[1]
    seconds = float(sys.argv[2])

    def heard(event):
        if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
            return
        try:
            if event.source.getApplication().name != name:
                return
            role, label = event.source.getRoleName(), event.source.name
        except Exception:
            role, label = "gone", ""
        print("%s\t%s" % (role, label.replace("\n", " ")), flush=True)

    pyatspi.Registry.registerEventListener(heard, "focus", "object:state-changed:focused")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    GLib.idle_add(lambda: print("listening", flush=True) or False)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
