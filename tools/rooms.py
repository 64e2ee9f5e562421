#!/usr/bin/python3
"""The include arrows between the code's folders, and any cycle among them.

Usage: rooms.py SOURCE-DIR

Reads every #include "..." in src/ and platform/, finds the folder of the
header it names, and prints each folder with the folders it includes from.
Fails (exit 1) on a cycle between folders, printing it, and on a header it
cannot find.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rooms(source):
    """{folder: set of folders its files include from}, and the unknown headers."""
    files = {}
    for top in ("src", "platform"):
        for folder, _, names in os.walk(os.path.join(source, top)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    files[os.path.join(folder, name)] = os.path.relpath(folder, source)
    where = {}
    for path, folder in files.items():
        where.setdefault(os.path.basename(path), set()).add(folder)
    arrows = {folder: set() for folder in files.values()}
    unknown = []
    for path, folder in files.items():
        with open(path, encoding="utf-8") as text:
            for header in INCLUDE.findall(text.read()):
                name = os.path.basename(header)
                # Made by the build: the tables beside their headers, the form's,
                # the meta-object code.
                if name.startswith(("ui_", "moc_")) or name.endswith(".moc"):
                    continue
                found = where.get(name)
                if not found:
                    unknown.append("%s: %s" % (os.path.relpath(path, source), header))
                elif folder not in found:
                    if len(found) > 1:
                        unknown.append("%s: %s is in %s" % (os.path.relpath(path, source), header, sorted(found)))
                    arrows[folder] |= found
    return arrows, unknown


def cycle(arrows):
    """A list of folders that include each other round, or None."""
    state = {}
    path = []

    def visit(folder):
        state[folder] = "open"
        path.append(folder)
        for other in sorted(arrows.get(folder, ())):
            if state.get(other) == "open":
                return path[path.index(other):] + [other]
            if other not in state:
                found = visit(other)
                if found:
                    return found
        path.pop()
        state[folder] = "done"
        return None

    for folder in sorted(arrows):
        if folder not in state:
            found = visit(folder)
            if found:
                return found
    return None


def main():
    arrows, unknown = rooms(sys.argv[1])
    for folder in sorted(arrows):
        print("%-17s -> %s" % (folder, " ".join(sorted(arrows[folder])) or "-"))
    failed = False
    for line in unknown:
        print("not found: " + line)
        failed = True
    found = cycle(arrows)
    if found:
        print("cycle: " + " -> ".join(found))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
