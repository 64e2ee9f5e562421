#!/usr/bin/python3
"""The reader on a real X server with a real window manager, driven only from outside.

Usage: x11_desktop.py [--burst | --places] PATH-TO-brevandil
Starts its own Xvfb, D-Bus session (with the accessibility bus) and openbox,
launches the program as a user would, and checks what the window manager and
a screen reader see. Everything it starts is ended by process id.
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile

from session import Failure, Session, run_main, wait_for

SCREEN = (2560, 1600)
TITLE = "中医Morvessa1.01.20160123"


class Desktop(Session):
    def __init__(self, program):
        super().__init__()
        self.program = program
        self.runtime = tempfile.TemporaryDirectory(prefix="brevandil-x11-")
        os.chmod(self.runtime.name, 0o700)
        self.env["XDG_RUNTIME_DIR"] = self.runtime.name
        self.env["HOME"] = self.runtime.name

    def close(self):
        super().close()
        self.runtime.cleanup()

    def bring_up(self, size=SCREEN):
        self.start_x_server(size)
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        # the accessibility bus, up before the program looks for it
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stderr=subprocess.DEVNULL)
        has_owner = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"]
        if not wait_for(lambda: "boolean true" in self.run(has_owner, check=False)):
            raise Failure("the accessibility bus did not start")

        self.start_window_manager()

    def launch(self, **extra):
        env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)
        proc = self.start([self.program], env=env, stderr=subprocess.DEVNULL)
        windows = wait_for(lambda: self.windows_of(proc.pid), timeout=20)
        if not windows:
            raise Failure("no window appeared")
        window = windows[0]
        # mapped, framed and placed
        wait_for(lambda: self.frame_extents(window) is not None, timeout=5)
        wait_for(lambda: False, timeout=0.5)
        return proc, window

    def windows_of(self, pid):
        rows = self.run(["wmctrl", "-lp"], check=False).splitlines()
        return [row.split()[0] for row in rows if len(row.split()) > 2 and row.split()[2] == str(pid)]

    def window_titled(self, pid, title):
        """The program's windows whose title is `title`, or begins with it and a colon."""
        rows = self.run(["wmctrl", "-lp"], check=False).splitlines()
        return [row.split()[0] for row in rows
                if len(row.split()) > 4 and row.split()[2] == str(pid)
                and (row.split(None, 4)[4] == title or row.split(None, 4)[4].startswith(title + "："))]

    def prop(self, window, name):
        return self.run(["xprop", "-id", window, name], check=False)

    def frame_extents(self, window):
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.prop(window, "_NET_FRAME_EXTENTS"))
        return tuple(map(int, m.groups())) if m else None

    def held_keys(self):
        """The keys the X server holds down now, by name."""
        return self.run(["/usr/bin/python3", "-c", HELD_KEYS], check=False).split()

    def keys(self, window, *keys, delay=None):
        """Activates `window` and types `keys` to whatever has the focus in it,
        as the keyboard does. Never sent to a window by its id: xdotool then
        sends synthetic events, and a release sent that way after the focus
        moved on is lost to the X server, which holds the key down from then
        on (into the next program started). Checked first: no key is held."""
        held = self.held_keys()
        if held:  # a release still on its way
            wait_for(lambda: not self.held_keys(), timeout=2)
            held = self.held_keys()
        if held:
            self.check("no key held before typing %s" % " ".join(keys), False, held)
        self.run(["xdotool", "windowactivate", "--sync", window])
        self.run(["xdotool", "key"] + (["--delay", str(delay)] if delay else []) + list(keys))

    def exits_cleanly(self, proc, timeout=10):
        try:
            return proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None


HELD_KEYS = r"""
from Xlib import XK, display
d = display.Display()
held = []
for i, byte in enumerate(d.query_keymap()):
    for bit in range(8):
        if byte >> bit & 1:
            code = i * 8 + bit
            held.append(XK.keysym_to_string(d.keycode_to_keysym(code, 0)) or str(code))
print(" ".join(held))
"""


SCREEN_READER = r"""
import sys, pyatspi
desktop = pyatspi.Registry.getDesktop(0)
apps = [a for a in desktop if a is not None and a.name == "brevandil"]
if not apps:
    print("no application"); sys.exit(1)
window = apps[0][0]
print("window:", window.getRoleName(), "|", window.name)
def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)
nodes = list(walk(window))
lists = [n for n in nodes if n.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX)]
items = [c for l in lists for c in l if c.getRole() == pyatspi.ROLE_LIST_ITEM]
print("list:", lists[0].name if lists else None, "|", len(items), "items |", "".join(i.name[:2] for i in items[:3]), "...")
texts = {n.name: n.queryText() for n in nodes if n.getRole() == pyatspi.ROLE_TEXT and n.name}
for name in ("简介", "原文"):
    t = texts.get(name)
    print("text:", name, "|", t.characterCount if t else None, "|", t.getText(0, 12) if t else None)
print("names:", sorted(n.name for n in nodes if n.name and n.getRole() != pyatspi.ROLE_LIST_ITEM))
"""


# Where a user would click, read as a screen reader reads it, and what the
# full-text box holds and has selected.
SCREEN_GEOMETRY = r"""
import json, pyatspi
desktop = pyatspi.Registry.getDesktop(0)
window = [a for a in desktop if a is not None and a.name == "brevandil"][0][0]
def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)
def centre(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [e.x + e.width // 2, e.y + e.height // 2, e.height > 0 and node.getState().contains(pyatspi.STATE_SHOWING)]
nodes = list(walk(window))
out = {"tabs": {n.name: centre(n) for n in nodes if n.getRole() == pyatspi.ROLE_PAGE_TAB},
       "items": [[c.name] + centre(c) for n in nodes if n.getRole() == pyatspi.ROLE_LIST for c in n]}
text = [n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT and n.name == "原文"][0].queryText()
out["count"] = text.characterCount
out["selected"] = text.getText(*text.getSelection(0)) if text.getNSelections() else ""
# Where the box is, and where it says the caret's character and the one
# under it are, and which character is at the middle of each.
box = [n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT and n.name == "原文"][0]
b = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
out["box"] = [b.x, b.y, b.width, b.height]
caret = text.caretOffset
line = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
below = text.getTextAtOffset(line[2] + 1, pyatspi.TEXT_BOUNDARY_LINE_START) if line[2] + 1 < text.characterCount else line
places = []
for offset in (caret, below[1]):
    x, y, w, h = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
    places.append([offset, x, y, w, h, text.getOffsetAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)])
out["places"] = places
print(json.dumps(out))
"""


def read_screen(d):
    out = subprocess.run(["/usr/bin/python3", "-c", SCREEN_GEOMETRY], env=d.env, capture_output=True, text=True,
                         timeout=60)
    if out.returncode != 0:
        raise Failure("screen reader: " + out.stderr.strip()[-300:])
    return json.loads(out.stdout)


def find_by_pinyin(d):
    """Ctrl+F, a pinyin query typed on the keyboard, Enter: the full text shows
    the formula with its name selected, and the find window is gone."""
    proc, window = d.launch()
    d.keys(window, "ctrl+f")
    found = wait_for(lambda: d.window_titled(proc.pid, "查找"), timeout=5)
    d.check("Ctrl+F opens the find window", bool(found), d.windows_of(proc.pid))
    if not found:
        return
    d.run(["xdotool", "windowactivate", "--sync", found[0]])
    d.run(["xdotool", "type", "--delay", "30", "xcht"])
    wait_for(lambda: False, timeout=0.3)
    d.keys(found[0], "Return")
    wait_for(lambda: not d.window_titled(proc.pid, "查找"), timeout=5)
    screen = read_screen(d)
    d.check("a pinyin query and Enter select the formula's name",
            screen["selected"] == "小柴胡汤" and not d.window_titled(proc.pid, "查找"),
            "selected %r, windows %s" % (screen["selected"], d.windows_of(proc.pid)))
    # A magnifier follows the caret, a mouse review reads the character under
    # the pointer: the places told are inside the box, a line lower for the
    # next line, and the character at each is the one told of.
    bx, by, bw, bh = screen["box"]
    (caret, cx, cy, cw, ch, at), (lower, lx, ly, lw, lh, at2) = screen["places"]
    inside = all(bx <= x and x + w <= bx + bw and by <= y and y + h <= by + bh
                 for x, y, w, h in ((cx, cy, cw, ch), (lx, ly, lw, lh)))
    d.check("each character's place as drawn, through AT-SPI",
            inside and ly >= cy + ch and at == caret and at2 == lower and cw > 0,
            "box %s, places %s" % (screen["box"], screen["places"]))
    d.run(["wmctrl", "-i", "-c", window])
    status = d.exits_cleanly(proc)
    d.check("and closes with status 0", status == 0, status)


# The accessible names in one of the program's windows (argv[1]); with
# argv[2], presses the button of that name first, as a screen reader's user can.
WINDOW_NAMES = r"""
import sys, pyatspi
desktop = pyatspi.Registry.getDesktop(0)
app = [a for a in desktop if a is not None and a.name == "brevandil"][0]
def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)
windows = [w for w in app if w is not None and w.name.startswith(sys.argv[1])]
nodes = list(walk(windows[0])) if windows else []
if len(sys.argv) > 2:
    buttons = [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == sys.argv[2]] or \
              [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name.startswith(sys.argv[2] + " ·")]
    buttons[0].queryAction().doAction(0)
for node in nodes:
    if node.name:
        print(node.name)
"""


def open_practice(d, **extra):
    """Starts the program, clicks into the full text, goes to its start and
    presses Ctrl+R: the program, its main window and the practice window's."""
    proc, window = d.launch(**extra)
    d.run(["xdotool", "windowactivate", "--sync", window])
    tab = read_screen(d)["tabs"]["Morvessa原文"]
    d.run(["xdotool", "mousemove", str(tab[0]), str(tab[1]), "click", "1"])
    x, y, w, h = d.geometry(window)
    d.run(["xdotool", "mousemove", str(x + 400), str(y + 140), "click", "1"])
    d.keys(window, "ctrl+Home", "ctrl+r")
    found = wait_for(lambda: d.window_titled(proc.pid, "背诵"), timeout=5)
    d.check("Ctrl+R opens the practice window", bool(found), d.windows_of(proc.pid))
    return proc, window, found


def practise(d):
    """Ctrl+R in the full text opens the practice window on the formula at the
    caret, all lines hidden; Space reveals the first; Esc closes it."""
    proc, window, found = open_practice(d)
    if not found:
        return
    x, y, w, h = d.geometry(window)
    # Beside the main window, where the wide screen has room, and on it.
    wait_for(lambda: d.frame_extents(found[0]) is not None, timeout=5)
    px, py, pw, ph = d.geometry(found[0])
    left, right, top, bottom = d.frame_extents(window)
    d.check("beside the main window, on the screen",
            px >= x + w + right and px + pw <= SCREEN[0] and py + ph <= SCREEN[1] and py >= 0,
            "main %s, practice %s" % ((x, y, w, h), (px, py, pw, ph)))

    def lines():
        out = subprocess.run(["/usr/bin/python3", "-c", WINDOW_NAMES, "背诵"], env=d.env, capture_output=True,
                             text=True, timeout=60)
        return [name for name in out.stdout.splitlines() if re.match(r"第\d+句", name)]
    before = lines()
    d.keys(found[0], "space")
    wait_for(lambda: lines() != before, timeout=5)
    after = lines()
    d.check("all hidden, then Space reveals the first line",
            before[:1] == ["第1句"] and after[:2] == ["第1句：四君子汤中和义　参术茯苓甘草比", "第2句"],
            "%s -> %s" % (before, after))
    d.keys(found[0], "Escape")
    wait_for(lambda: not d.window_titled(proc.pid, "背诵"), timeout=5)
    d.check("Esc closes it, the reader runs on", not d.window_titled(proc.pid, "背诵") and proc.poll() is None,
            d.windows_of(proc.pid))
    d.run(["wmctrl", "-i", "-c", window])
    status = d.exits_cleanly(proc)
    d.check("and closes with status 0", status == 0, status)


def names(d, window, press=None):
    """The accessible names in the program's window whose name begins with
    `window`; first presses its button named `press`, if given."""
    out = subprocess.run(["/usr/bin/python3", "-c", WINDOW_NAMES, window] + ([press] if press else []),
                         env=d.env, capture_output=True, text=True, timeout=60)
    return out.stdout.splitlines()


def query(store, sql):
    """The rows `sql` gives on the store, read-only beside the running program."""
    import sqlite3
    with sqlite3.connect("file:%s?mode=ro" % store, uri=True) as db:
        return db.execute(sql).fetchall()


def at_time(when):
    """The program's environment for a clock that starts at `when`, local time
    in Shanghai, and runs on."""
    faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
    asan = os.environ.get("ASAN_OPTIONS", "")
    return dict(LD_PRELOAD=faketime, FAKETIME="@" + when, FAKETIME_DONT_RESET="1", TZ="Asia/Shanghai",
                ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")


def open_review(d, proc, window):
    """Ctrl+Shift+R in the main window, once more if the first press came
    before the window took keys: the practice window's id, or None."""
    for attempt in range(3):
        d.keys(window, "ctrl+shift+r")
        found = wait_for(lambda: d.window_titled(proc.pid, "背诵"), timeout=8)
        # today's review, not the formula at the caret (a key lost its Shift)
        if found and wait_for(lambda: any(n.startswith("今日：") for n in names(d, "背诵")), timeout=3):
            return found[0]
        if found:
            d.keys(found[0], "Escape")
            wait_for(lambda: not d.window_titled(proc.pid, "背诵"), timeout=5)
    d.check("Ctrl+Shift+R opens today's review", False, d.windows_of(proc.pid))
    return None


def progress_kept(d):
    """An evening's ratings, one taken back with Ctrl+Z, one Again left for
    today's review after Esc; the next morning's review a study day later;
    then two restores in a row, each keeping the store it replaced."""
    data = tempfile.TemporaryDirectory(prefix="brevandil-data-")
    folder = os.path.join(data.name, "Kestrova", "brevandil")
    store = os.path.join(folder, "progress.sqlite")

    proc, window, found = open_practice(d, XDG_DATA_HOME=data.name, **at_time("2026-05-10 21:00:00"))
    if not found:
        return
    names(d, "背诵", "开启进度记录")
    d.check("recording on", bool(wait_for(lambda: os.path.exists(store), timeout=5)), store)
    # Spaces past the last line do not rate; 3 does.
    d.keys(found[0], *["space"] * 8, "3", delay=80)
    wait_for(lambda: "方名：升阳益胃汤" in names(d, "背诵"), timeout=5)
    d.keys(found[0], *["space"] * 8, "1", delay=80)
    moved = wait_for(lambda: "方名：黄芪鳖甲散" in names(d, "背诵"), timeout=5)
    d.keys(found[0], "ctrl+z")
    back = wait_for(lambda: "方名：升阳益胃汤" in names(d, "背诵"), timeout=5)
    rows = query(store, "SELECT formula, rating FROM review ORDER BY id")
    undone = query(store, "SELECT review.formula FROM undo JOIN review ON review.id = undo.review_id")
    card = query(store, "SELECT reps FROM card WHERE formula = '补益之剂/升阳益胃汤'")
    d.check("Ctrl+Z takes back the rating: the log keeps it and its undo, the card is its replay (none left)",
            bool(moved) and bool(back) and len(rows) == 2 and undone == [("补益之剂/升阳益胃汤",)] and card == [],
            (rows, undone, card))
    d.keys(found[0], "1", "Escape")
    wait_for(lambda: not d.window_titled(proc.pid, "背诵"), timeout=5)
    open_review(d, proc, window)
    seen = wait_for(lambda: [n for n in names(d, "背诵") if n.startswith(("方名", "今日"))], timeout=5) or []
    d.check("Esc after 重来, today's review again: the formula is there",
            "方名：升阳益胃汤" in seen and "今日：剩余 9（复习 1 · 新 8）" in seen, seen)
    d.run(["wmctrl", "-i", "-c", window])
    d.exits_cleanly(proc)

    # The next morning, 11 hours on: a study day later, not the same day.
    proc, window = d.launch(XDG_DATA_HOME=data.name, **at_time("2026-05-11 08:00:00"))
    review = open_review(d, proc, window)
    if not review:
        return
    first = wait_for(lambda: "方名：升阳益胃汤" in names(d, "背诵"), timeout=5)

    def rated():
        return (query(store, "SELECT formula, elapsed_days, utc_offset FROM review ORDER BY id DESC LIMIT 1")
                if len(query(store, "SELECT id FROM review")) == 4 else None)
    d.keys(review, *["space"] * 8, "3", delay=80)
    last = wait_for(rated, timeout=10)
    d.check("an evening review, then the next morning's: elapsed 1, the clock's offset kept",
            bool(first) and last == [("补益之剂/升阳益胃汤", 1, 28800)], last)
    backups = sorted(os.listdir(os.path.join(folder, "backups")))
    d.check("a backup on each study day's first rating", backups == ["progress-2026-05-10.sqlite",
                                                                      "progress-2026-05-11.sqlite"], backups)

    # Two restores in a row, from the automatic backups: asked first each
    # time, and both stores replaced are kept.
    d.keys(review, "Escape")
    d.keys(window, "ctrl+shift+p")
    progress = wait_for(lambda: d.window_titled(proc.pid, "学习进度"), timeout=5)
    reviews_before = len(query(store, "SELECT id FROM review"))
    for round in (1, 2):
        d.run(["xdotool", "windowactivate", "--sync", progress[0]])
        names(d, "学习进度", "恢复…")
        wait_for(lambda: False, timeout=0.8)
        d.keys(progress[0], "Down", "Return", delay=150)  # the newest backup
        asked = wait_for(lambda: d.window_titled(proc.pid, "恢复进度"), timeout=5)
        question = names(d, "恢复进度", "恢复") if asked else []
        wait_for(lambda: not d.window_titled(proc.pid, "恢复进度"), timeout=5)
        said = wait_for(lambda: [n for n in names(d, "学习进度") if "另存于" in n], timeout=5) or []
        asked = "\n".join(question)
        d.check("restore %d: asked with both stores' figures and what it loses, then said where the replaced one is"
                % round, "当前：" in asked and "备份（写于" in asked and ("将失去" in asked or "不会失去" in asked)
                and bool(said), (question[:8], said))
    kept = sorted(f for f in os.listdir(folder) if f.startswith("progress.sqlite.before-restore-"))
    first_kept = os.path.join(folder, kept[0]) if kept else None
    d.check("both replaced stores kept, the first whole, no -wal or -shm beside them",
            len(kept) == 2 and len(query(first_kept, "SELECT id FROM review")) == reviews_before
            and not any(f.endswith(("-wal", "-shm")) for f in os.listdir(folder) if "before-restore" in f),
            sorted(os.listdir(folder)))
    d.run(["wmctrl", "-i", "-c", window])
    status = d.exits_cleanly(proc)
    d.check("and closes with status 0", status == 0, status)
    data.cleanup()


def progress_across_days(d):
    """A formula rated with recording turned on is in today's review when the
    program is started again three days later (the clock moved by libfaketime)."""
    data = tempfile.TemporaryDirectory(prefix="brevandil-data-")
    store = os.path.join(data.name, "Kestrova", "brevandil", "progress.sqlite")

    def names(window, press=None):
        out = subprocess.run(["/usr/bin/python3", "-c", WINDOW_NAMES, window] + ([press] if press else []),
                             env=d.env, capture_output=True, text=True, timeout=60)
        return out.stdout.splitlines()

    proc, window, found = open_practice(d, XDG_DATA_HOME=data.name)
    if not found:
        return
    d.keys(found[0], "space", "space", "space")
    rated = wait_for(lambda: [n for n in names("背诵") if n.startswith("良好")], timeout=5)
    d.keys(found[0], "3")
    moved = wait_for(lambda: "方名：升阳益胃汤" in names("背诵"), timeout=5)
    d.check("every line shown, the ratings; 3 rates 良好 and goes on", bool(rated) and bool(moved), rated)
    d.check("nothing written yet", not os.path.exists(os.path.dirname(store)), os.listdir(data.name))
    names("背诵", "开启进度记录")
    d.check("开启进度记录 makes the store", bool(wait_for(lambda: os.path.exists(store), timeout=5)), store)
    d.run(["wmctrl", "-i", "-c", window])
    d.exits_cleanly(proc)

    faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
    # A sanitizer build wants its own runtime first; libfaketime comes before it.
    asan = os.environ.get("ASAN_OPTIONS", "")
    proc, window = d.launch(XDG_DATA_HOME=data.name, LD_PRELOAD=faketime, FAKETIME="+3d", FAKETIME_DONT_RESET="1",
                            ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")
    d.keys(window, "ctrl+shift+r")
    found = wait_for(lambda: d.window_titled(proc.pid, "背诵"), timeout=5)
    seen = wait_for(lambda: names("背诵"), timeout=5) or []
    d.check("three days on, Ctrl+Shift+R: 四君子汤 first in today's review",
            "方名：四君子汤" in seen and "今日：剩余 11（复习 1 · 新 10）" in seen,
            [n for n in seen if n.startswith(("方名", "今日"))])
    d.run(["wmctrl", "-i", "-c", window])
    status = d.exits_cleanly(proc)
    d.check("and closes with status 0", status == 0, status)
    data.cleanup()


def burst(d, seed, actions=400):
    """Hundreds of real clicks and key presses in quick succession on the list,
    the tabs and the update button; never on the exit button."""
    proc, window = d.launch(BROWSER="true")
    d.run(["xdotool", "windowactivate", "--sync", window])
    screen = read_screen(d)
    tab = screen["tabs"]["Morvessa原文"]
    d.run(["xdotool", "mousemove", str(tab[0]), str(tab[1]), "click", "1"])
    screen = read_screen(d)
    items = [i for i in screen["items"] if i[3]]  # those showing
    x, y, w, h = d.geometry(window)
    button2 = (x + 391 + 37, y + 548 + 12)
    rng = random.Random(seed)
    keys = ["Up", "Down", "Home", "End", "Page_Up", "Page_Down"]
    words = []
    for _ in range(actions):
        pick = rng.random()
        if pick < 0.55:
            _, cx, cy, _ = rng.choice(items)
            words += ["mousemove", str(cx), str(cy), "click", "1"]
        elif pick < 0.9:
            words += ["key", rng.choice(keys)]
        elif pick < 0.97:
            target = rng.choice(list(screen["tabs"].values()))
            words += ["mousemove", str(target[0]), str(target[1]), "click", "1"]
        else:
            words += ["mousemove", str(button2[0]), str(button2[1]), "click", "1"]
    d.run(["xdotool"] + words, timeout=120)
    wait_for(lambda: False, timeout=1.0)
    d.check("survives %d actions (seed %d)" % (actions, seed), proc.poll() is None, "running")

    # consistent afterwards: a click on a category selects its name in the unchanged text
    d.run(["xdotool", "mousemove", str(tab[0]), str(tab[1]), "click", "1"])
    wait_for(lambda: False, timeout=0.3)
    name, cx, cy, _ = [i for i in read_screen(d)["items"] if i[3]][5]  # the list may have scrolled
    d.run(["xdotool", "mousemove", str(cx), str(cy), "click", "1"])
    wait_for(lambda: False, timeout=0.5)
    screen = read_screen(d)
    d.check("then a click selects the name in the unchanged text",
            screen["selected"] == name and screen["count"] == 14170,
            "selected %r of %d" % (screen["selected"], screen["count"]))
    d.run(["wmctrl", "-i", "-c", window])
    status = d.exits_cleanly(proc)
    d.check("and closes with status 0", status == 0, status)


def frame(d, window):
    """A window's frame on the screen: x, y, width, height."""
    x, y, w, h = d.geometry(window)
    left, right, top, bottom = d.frame_extents(window) or (0, 0, 0, 0)
    return (x - left, y - top, w + left + right, h + top + bottom)


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def room_for(size, screen, avoid):
    """Whether a frame of `size` fits on `screen` clear of all of `avoid`: a
    free place slides up and left until it meets an edge, so trying those
    edges is enough."""
    w, h = size
    for x in [0] + [r[0] + r[2] for r in avoid]:
        for y in [0] + [r[1] + r[3] for r in avoid]:
            if x + w <= screen[0] and y + h <= screen[1] and not any(overlap((x, y, w, h), r) for r in avoid):
                return True
    return False


def active(d):
    return int(d.run(["xdotool", "getactivewindow"]).strip() or 0)


def places(d, screen):
    """The reader's own windows on a screen of `screen`, with openbox: Ctrl+I
    leaves the keyboard in the text, each window opens clear of the main
    window and of those open where the screen has room, and comes back where
    it was."""
    proc, window = d.launch()
    d.run(["xdotool", "windowactivate", "--sync", window])
    tab = read_screen(d)["tabs"]["Morvessa原文"]
    d.run(["xdotool", "mousemove", str(tab[0]), str(tab[1]), "click", "1"])
    x, y, w, h = d.geometry(window)
    d.run(["xdotool", "mousemove", str(x + 400), str(y + 140), "click", "1"])
    d.keys(window, "ctrl+Home", "ctrl+i")
    shown = wait_for(lambda: d.window_titled(proc.pid, "组成"), timeout=5)
    d.check("Ctrl+I opens the 组成 window", bool(shown), d.windows_of(proc.pid))
    if not shown:
        return
    wait_for(lambda: d.frame_extents(shown[0]) is not None, timeout=5)
    wait_for(lambda: False, timeout=0.3)
    d.check("the main window keeps the keyboard", active(d) == int(window, 16), (active(d), window))
    title = lambda: d.run(["xprop", "-id", shown[0], "_NET_WM_NAME"], check=False).split("=", 1)[-1].strip()
    first = title()
    d.run(["xdotool", "key", "--delay", "40"] + ["Down"] * 8)
    wait_for(lambda: title() != first, timeout=3)
    d.check("the arrows walk the text, the window following",
            title() != first and active(d) == int(window, 16), "%s -> %s, active %s" % (first, title(), active(d)))

    main_frame = frame(d, window)
    opened = [("组成", shown[0])]
    for keys, name in (("ctrl+f", "查找"), ("ctrl+r", "背诵"), ("ctrl+shift+i", "药物索引"), ("ctrl+shift+p", "学习进度")):
        d.keys(window, keys)
        found = wait_for(lambda: d.window_titled(proc.pid, name), timeout=10)
        if not found:
            d.check("%s opens" % keys, False, d.windows_of(proc.pid))
            continue
        wait_for(lambda: d.frame_extents(found[0]) is not None, timeout=5)
        wait_for(lambda: False, timeout=0.3)
        if name == "查找":
            # Closed and opened again: where it was, frame and all.
            was = frame(d, found[0])
            d.keys(found[0], "Escape")
            wait_for(lambda: not d.window_titled(proc.pid, name), timeout=5)
            d.keys(window, keys)
            found = wait_for(lambda: d.window_titled(proc.pid, name), timeout=5) or found
            wait_for(lambda: d.frame_extents(found[0]) is not None, timeout=5)
            wait_for(lambda: False, timeout=0.3)
            d.check("the find closed and opened again is where it was", frame(d, found[0]) == was,
                    "%s -> %s" % (was, frame(d, found[0])))
        opened.append((name, found[0]))
    frames = [(name, frame(d, win)) for name, win in opened]
    for i, (name, f) in enumerate(frames):
        before = [main_frame] + [g for _, g in frames[:i]]
        on_screen = f[0] >= 0 and f[1] >= 0 and f[0] + f[2] <= screen[0] and f[1] + f[3] <= screen[1]
        clear = not any(overlap(f, g) for g in before)
        d.check("%s on the screen, clear of the main window and those before it where there is room" % name,
                on_screen and (clear or not room_for(f[2:], screen, before)),
                "%s among %s" % (f, before))

    d.run(["wmctrl", "-i", "-c", window])
    status = d.exits_cleanly(proc)
    d.check("and closes with status 0", status == 0, status)


def main():
    program = os.path.abspath(sys.argv[-1])
    with Desktop(program) as d:
        if "--places" in sys.argv:
            d.bring_up((1600, 1200))
            places(d, (1600, 1200))
            return 1 if d.failures else 0
        d.bring_up()
        if "--burst" in sys.argv:
            burst(d, seed=int(os.environ.get("BREVANDIL_SEED", random.randrange(1 << 30))))
            return 1 if d.failures else 0

        proc, window = d.launch()
        title = d.prop(window, "_NET_WM_NAME")
        d.check("title", TITLE in title, title.strip())
        hints = d.prop(window, "WM_NORMAL_HINTS")
        fixed = "minimum size: 566 by 598" in hints and "maximum size: 566 by 598" in hints
        d.check("size hints fixed at 566 x 598", fixed,
                "; ".join(l.strip() for l in hints.splitlines() if "imum size" in l))
        actions = d.prop(window, "_NET_WM_ALLOWED_ACTIONS")
        d.check("no maximize allowed", "MAXIMIZE" not in actions and "_NET_WM_ACTION_CLOSE" in actions,
                actions.split("=", 1)[-1].strip())
        x, y, w, h = d.geometry(window)
        left, right, top, bottom = d.frame_extents(window)
        frame = (x - left, y - top, w + left + right, h + top + bottom)
        centre = (frame[0] + frame[2] / 2, frame[1] + frame[3] / 2)
        off = (centre[0] - SCREEN[0] / 2, centre[1] - SCREEN[1] / 2)
        d.check("client 566 x 598", (w, h) == (566, 598), "%d x %d" % (w, h))
        d.check("frame centred within 2 px", abs(off[0]) <= 2 and abs(off[1]) <= 2,
                "frame %s, centre off by %s" % (frame, off))
        d.check("one top-level window", len(d.windows_of(proc.pid)) == 1, d.windows_of(proc.pid))
        icon = d.prop(window, "_NET_WM_ICON")
        d.check("32 x 32 icon", "Icon (32 x 32)" in icon, re.findall(r"Icon \(\d+ x \d+\)", icon))

        reader = subprocess.run(["/usr/bin/python3", "-c", SCREEN_READER], env=d.env,
                                capture_output=True, text=True, timeout=60)
        seen = reader.stdout + reader.stderr
        d.check("screen reader: window", "window: frame | " + TITLE in seen, seen.splitlines()[:1])
        d.check("screen reader: twenty list items", "| 20 items |" in seen,
                [l for l in seen.splitlines() if l.startswith("list:")])
        d.check("screen reader: text boxes' text", "text: 简介 | 895 |" in seen and "text: 原文 | 14170 |" in seen,
                [l for l in seen.splitlines() if l.startswith("text:")])
        print("     accessible names:", [l for l in seen.splitlines() if l.startswith("names:")], flush=True)

        d.keys(window, "Escape")
        wait_for(lambda: False, timeout=0.5)
        d.check("Esc does not close", proc.poll() is None and d.windows_of(proc.pid), "running")
        d.run(["wmctrl", "-i", "-c", window])
        status = d.exits_cleanly(proc)
        d.check("title bar close ends with status 0", status == 0, status)

        find_by_pinyin(d)
        practise(d)
        progress_across_days(d)
        progress_kept(d)

        proc, window = d.launch()
        d.run(["xdotool", "windowactivate", "--sync", window])
        d.run(["xdotool", "mousemove", "--window", window, "520", "560", "click", "1"])
        status = d.exits_cleanly(proc)
        d.check("a click on 退出 ends with status 0", status == 0, status)

        proc, window = d.launch(QT_SCALE_FACTOR="2")
        _, _, w, h = d.geometry(window)
        hints = d.prop(window, "WM_NORMAL_HINTS")
        d.check("scale 2: 1132 x 1196, fixed", (w, h) == (1132, 1196) and "maximum size: 1132 by 1196" in hints,
                "%d x %d" % (w, h))
        d.run(["wmctrl", "-i", "-c", window])
        d.exits_cleanly(proc)

        return 1 if d.failures else 0


if __name__ == "__main__":
    run_main(main)
