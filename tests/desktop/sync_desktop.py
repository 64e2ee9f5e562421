#!/usr/bin/python3
"""Two readers on one X desktop, each with its own data folder, sharing their
progress through two real Syncthing peers on 127.0.0.1.

Usage: sync_desktop.py PATH-TO-brevandil
Each reader turns sharing on in its sync window (the folder chosen in the
folder dialog, typed as a user would). A rating on the first is seen by the
second; ratings on both while the peers are paused meet once they resume,
and both stores then hold the same reviews and the same cards; Ctrl+Z on one
takes the rating back on the other. Everything it starts is ended by process id.
"""
import os
import subprocess
import sys
import tempfile

import syncthing_peers
from session import Failure, run_main, wait_for
from x11_desktop import Desktop, open_practice, query

# The accessible names in the window of process argv[1] whose name begins
# with argv[2]; with argv[3], presses the button of that name first.
NAMES = r"""
import sys, pyatspi
desktop = pyatspi.Registry.getDesktop(0)
apps = [a for a in desktop if a is not None and a.get_process_id() == int(sys.argv[1])]
def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)
windows = [w for a in apps for w in a if w is not None and w.name.startswith(sys.argv[2])]
nodes = list(walk(windows[0])) if windows else []
if len(sys.argv) > 3:
    [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == sys.argv[3]][0].queryAction().doAction(0)
for node in nodes:
    if node.name:
        print(node.name)
"""


class Reader:
    def __init__(self, d, peer, name):
        self.d = d
        self.peer = peer
        self.data = tempfile.mkdtemp(prefix="brevandil-sync-%s-" % name)
        self.store = os.path.join(self.data, "Kestrova", "brevandil", "progress.sqlite")
        self.proc, self.window, found = open_practice(d, XDG_DATA_HOME=self.data)
        if not found:
            raise Failure("the practice window did not open")
        self.practice = found[0]

    def names(self, window, press=None):
        out = subprocess.run(["/usr/bin/python3", "-c", NAMES, str(self.proc.pid), window] + ([press] if press else []),
                             env=self.d.env, capture_output=True, text=True, timeout=60)
        return out.stdout.splitlines()

    def share(self):
        """Recording on, then the sync window's folder chosen in the folder dialog."""
        d = self.d
        self.names("背诵", "开启进度记录")
        d.keys(self.practice, "ctrl+shift+p")
        progress = wait_for(lambda: d.window_titled(self.proc.pid, "学习进度"), timeout=10)
        if not progress:
            raise Failure("the progress window did not open")
        self.names("学习进度", "同步…")
        sync = wait_for(lambda: d.window_titled(self.proc.pid, "同步进度"), timeout=10)
        if not sync:
            raise Failure("the sync window did not open")
        self.names("同步进度", "选择文件夹…")
        dialog = wait_for(lambda: d.window_titled(self.proc.pid, "选择同步文件夹"), timeout=10)
        if not dialog:
            raise Failure("the folder dialog did not open")
        d.run(["xdotool", "windowactivate", "--sync", dialog[0]])
        d.run(["xdotool", "key", "ctrl+a"])
        d.run(["xdotool", "type", "--delay", "20", self.peer.folder])
        d.run(["xdotool", "key", "Return"])
        if wait_for(lambda: d.window_titled(self.proc.pid, "选择同步文件夹"), timeout=1):
            d.run(["xdotool", "key", "Return"])
        return wait_for(lambda: "同步文件夹：" + self.peer.folder in self.names("同步进度"), timeout=10)

    def rate(self, key):
        """Shows every line of the formula in the practice window and rates it."""
        self.d.keys(self.practice, *["space"] * 8, key, delay=80)

    def counted(self):
        return sorted(row[0] for row in query(
            self.store, "SELECT uid FROM review WHERE id NOT IN (SELECT review_id FROM undo)"))

    def cards(self):
        return sorted(query(self.store, "SELECT formula, kind, reps, lapses, stability, difficulty, due FROM card"))


def sharing(d):
    base = tempfile.mkdtemp(prefix="brevandil-syncthing-")
    a_peer, b_peer = syncthing_peers.pair(d, base)
    d.check("two Syncthing peers on 127.0.0.1, connected", True, (a_peer.port, b_peer.port))
    a = Reader(d, a_peer, "a")
    b = Reader(d, b_peer, "b")
    for reader, name in ((a, "first"), (b, "second")):
        d.check("the %s reader shares its progress through its peer's folder" % name, bool(reader.share()),
                reader.names("同步进度")[:6])

    # Rated on the first: on the second once the service carries the file.
    a.rate("3")
    arrived = wait_for(lambda: len(b.counted()) == 1 and b.counted() == a.counted(), timeout=60, step=0.5)
    d.check("a rating on the first reader reaches the second", bool(arrived), (a.counted(), b.counted()))
    seen = wait_for(lambda: [n for n in b.names("同步进度") if n.startswith("上次同步")], timeout=10)
    d.check("the second's sync window says when it merged", bool(seen), seen)

    # Both rate while the peers are paused; resumed, both hold the union.
    a_peer.pause(b_peer)
    b_peer.pause(a_peer)
    wait_for(lambda: not a_peer.connected(b_peer), timeout=10)
    a.rate("4")
    b.rate("2")
    wait_for(lambda: False, timeout=4)
    apart = len(a.counted()) == 2 and len(b.counted()) == 2 and a.counted() != b.counted()
    d.check("paused: each has only its own new rating", apart, (a.counted(), b.counted()))
    a_peer.resume(b_peer)
    b_peer.resume(a_peer)
    met = wait_for(lambda: len(a.counted()) == 3 and a.counted() == b.counted() and a.cards() == b.cards(),
                   timeout=90, step=0.5)
    d.check("resumed: both hold the same three reviews and the same cards", bool(met),
            (a.counted(), b.counted(), a.cards() == b.cards()))

    # Taken back on the first: gone on the second.
    d.keys(a.practice, "ctrl+z")
    gone = wait_for(lambda: len(a.counted()) == 2 and b.counted() == a.counted() and a.cards() == b.cards(),
                    timeout=60, step=0.5)
    d.check("Ctrl+Z on the first takes the rating back on the second", bool(gone), (a.counted(), b.counted()))

    for reader in (a, b):
        d.run(["wmctrl", "-i", "-c", reader.window])
        status = d.exits_cleanly(reader.proc)
        d.check("the reader closes with status 0", status == 0, status)


def main():
    program = os.path.abspath(sys.argv[1])
    with Desktop(program) as d:
        d.bring_up()
        sharing(d)
        return 1 if d.failures else 0


if __name__ == "__main__":
    run_main(main)
