#!/usr/bin/python3
"""Prints what a screen reader reads of a program's web documents through AT-SPI.

Usage: read_accessible_text.py PROGRAM_NAME
Finds the program among the desktop's applications and prints, for every object under a
"document web" that offers the Text interface, one line: "text: <its whole text>", and for the
focused object one line "focused: <role> <name>". Exits 2 when the program is not found.
"""
import sys

import pyatspi


def walk(node, depth, in_document, out):
    if node is None or depth > 60:
        return
    try:
        role = node.getRoleName()
        state = node.getState()
    except Exception:
        return
    if state.contains(pyatspi.STATE_FOCUSED):
        out.append("focused: %s %s" % (role, node.name))
    in_document = in_document or role == "document web"
    if in_document:
        try:
            text = node.queryText()
            whole = text.getText(0, -1)
            if whole.strip():
                out.append("text: %s caret %d" % (whole.replace("\n", " "), text.caretOffset))
        except NotImplementedError:
            pass
    for i in range(min(node.childCount, 500)):
        try:
            walk(node.getChildAtIndex(i), depth + 1, in_document, out)
        except Exception:
            pass


def main():
    name = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            out = []
            walk(app, 0, False, out)
            print("\n".join(out))
            return 0
    print("no program named %s among %s" % (name, [a.name for a in desktop if a is not None]))
    return 2


if __name__ == "__main__":
    sys.exit(main())
