#!/usr/bin/python3
"""The Windows program as a user meets it, on Wine's desktop, driven from outside.

Usage: desktop_test.py BUILD-DIR [--screenshots FOLDER]
In a Wine prefix of its own set up as a Chinese Windows is (windows/wine-prefix.sh:
the zh-CN locale, Chinese fonts and their links), on its own Xvfb with openbox:
goes through the installer's pages and the uninstaller's (each drawn with its
Chinese, not boxes), installs with the installer's /S, starts the program from
its Start-menu shortcut, finds the window by its caption, checks its size and
that its Chinese text is drawn, asks for 导出组成表… and reads the save
dialog's suggested name back (and its Chinese drawn), clicks 软件更新 (Wine
hands the address on to the host's URL opener, which a stand-in records),
rates a formula with progress recording on and finds the store under %APPDATA%,
then the window at 192 DPI, and uninstalls with /S: the program's files go,
the progress stays.
"""
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from session import Failure, Session, run_main, wait_for  # noqa: E402

from Xlib import X, display as xdisplay  # noqa: E402

SCREEN = (2560, 1600)
TITLE = "中医Morvessa1.01.20160123"
CLIENT = (566, 598)
UPDATE = "https://update.kestrova.example/?v=Brevandil1.01.20160123"


class WineDesktop(Session):
    def __init__(self, build):
        super().__init__()
        self.build = build
        self.home = tempfile.TemporaryDirectory(prefix="brevandil-wine-")
        self.prefix = os.path.join(self.home.name, "prefix")
        # The host's URL opener, as Wine's browser finds it on the path.
        self.opener = os.path.join(self.home.name, "bin")
        self.opened = os.path.join(self.home.name, "opened.txt")
        os.makedirs(self.opener)
        with open(os.path.join(self.opener, "xdg-open"), "w") as script:
            script.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(os.path.join(self.opener, "xdg-open"), 0o755)
        # The prefix's locale, made once beside the build's (windows/wine-prefix.sh).
        self.locales = os.path.join(build, "wine-locale")
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        LOCPATH=self.locales, LC_ALL="zh_CN.UTF-8", LANG="zh_CN.UTF-8",
                        PATH=self.opener + ":" + self.env.get("PATH", "/usr/bin:/bin"))

    def close(self):
        super().close()
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        self.home.cleanup()

    def bring_up(self):
        self.start_x_server(SCREEN)
        self.start_window_manager()
        here = os.path.dirname(os.path.abspath(__file__))
        self.run(["sh", os.path.join(here, "wine-prefix.sh"), self.prefix, self.locales], timeout=300)

    def wine(self, args, timeout=120):
        self.run(["wine"] + args, timeout=timeout)
        self.run(["wineserver", "-w"], timeout=timeout)  # an uninstaller outlives the command

    def user_folder(self, *parts):
        users = [u for u in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*"))
                 if os.path.basename(u) != "Public"]
        return os.path.join(users[0], *parts)

    def set_dpi(self, dpi):
        self.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                  "/d", str(dpi), "/f"])
        self.run(["wineserver", "-w"])

    def launch_from_shortcut(self, shortcut):
        proc = self.start(["wine", "start", "/unix", shortcut], stderr=subprocess.DEVNULL)
        window = wait_for(lambda: self.window_titled(TITLE), timeout=60)
        if not window:
            raise Failure("no window titled %s appeared" % TITLE)
        wait_for(lambda: False, timeout=2)  # mapped, placed and drawn
        return proc, window

    def window_titled(self, title, whole=True, regex=False):
        pattern = "^%s%s" % (title if regex else re.escape(title), "$" if whole and not regex else "")
        found = self.run(["xdotool", "search", "--name", pattern], check=False).split()
        visible = [w for w in found if "IsViewable" in self.run(["xwininfo", "-id", w], check=False)]
        return visible[0] if visible else None

    def click(self, window, x, y):
        wx, wy, _, _ = self.geometry(window)
        self.run(["xdotool", "mousemove", str(wx + x), str(wy + y), "click", "1"])

    def keys(self, window, *keys):
        self.run(["xdotool", "windowactivate", "--sync", window, "key", "--delay", "150"] + list(keys))

    def close_window(self, window):
        self.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"], check=False)


def grab(env, x, y, w, h):
    """The screen's pixels in a rectangle, as rows of (r, g, b)."""
    screen = xdisplay.Display(env["DISPLAY"])
    raw = screen.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    screen.close()
    return [[(raw[(r * w + c) * 4 + 2], raw[(r * w + c) * 4 + 1], raw[(r * w + c) * 4]) for c in range(w)]
            for r in range(h)]


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    data = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body
                                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b""))


def glyphs(rows):
    """The ink of a text area cut into glyphs (runs of inked columns within each
    run of inked rows), each as rows of booleans."""
    dark = [[sum(px) < 384 for px in row] for row in rows]
    found = []
    r = 0
    while r < len(dark):
        if not any(dark[r]):
            r += 1
            continue
        top = r
        while r < len(dark) and any(dark[r]):
            r += 1
        band = dark[top:r]
        columns = [any(row[c] for row in band) for c in range(len(band[0]))]
        c = 0
        while c < len(columns):
            if not columns[c]:
                c += 1
                continue
            left = c
            while c < len(columns) and columns[c]:
                c += 1
            # Trimmed to its own ink, top and bottom.
            cut = [row[left:c] for row in band]
            while cut and not any(cut[0]):
                cut.pop(0)
            while cut and not any(cut[-1]):
                cut.pop()
            found.append(cut)
    return found


def missing_glyph(glyph):
    """Whether a glyph is the box a face draws for a character it lacks: an
    upright hollow rectangle, its outline whole and its inside empty."""
    h, w = len(glyph), len(glyph[0]) if glyph else 0
    if w < 4 or h < 8 or h < w * 1.2:
        return False
    outline = glyph[0] + glyph[-1] + [row[0] for row in glyph] + [row[-1] for row in glyph]
    inside = [v for row in glyph[2:-2] for v in row[2:-2]]
    return all(outline) and sum(inside) <= len(inside) // 10


def glyph_shapes(rows):
    """How many glyphs a text area has, and how many different shapes."""
    found = glyphs(rows)
    return len(found), len(set(tuple(tuple(row) for row in glyph) for glyph in found))


def clipboard(env):
    """The text on the X clipboard (Wine's, once a Windows program copied), or None."""
    screen = xdisplay.Display(env["DISPLAY"])
    try:
        window = screen.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        into = screen.intern_atom("BREVANDIL_CLIPBOARD")
        window.convert_selection(screen.intern_atom("CLIPBOARD"), screen.intern_atom("UTF8_STRING"), into, X.CurrentTime)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            while screen.pending_events():
                event = screen.next_event()
                if event.type == X.SelectionNotify:
                    if event.property == X.NONE:
                        return None
                    value = window.get_full_property(into, X.AnyPropertyType)
                    return value.value.decode("utf-8", "replace") if value else None
            time.sleep(0.05)
        return None
    finally:
        screen.close()


def check_drawn(d, what, window, screenshots, name, least=20):
    """A window of the system's own (an installer's page, a file dialog) with its
    Chinese drawn, not as boxes: enough glyphs, none of them a missing glyph's box."""
    x, y, w, h = d.geometry(window)
    pixels = grab(d.env, x, y, w, h)
    if screenshots:
        write_png(os.path.join(screenshots, name), pixels)
    found = glyphs(pixels)
    boxes = sum(1 for glyph in found if missing_glyph(glyph))
    d.check("%s: its text drawn, not boxes" % what, len(found) >= least and boxes == 0,
            "%d glyphs, %d boxes" % (len(found), boxes))


def installer_pages(d, setup, screenshots):
    """The installer's pages, one after another (the files' page goes on to the
    last by itself), and the uninstaller's as far as its choice of what to
    remove (then cancelled): each drawn in Chinese. Whatever is left open when
    a page does not come is ended, so that the rest of the test goes on."""
    def walk(caption, pages):
        for page, key, ready in pages:
            window = wait_for(lambda: ready() and d.window_titled(r".* " + caption, regex=True), timeout=90)
            if not window:
                d.check("%s %s page" % (caption, page), False, "no window")
                return False
            time.sleep(2)  # drawn
            check_drawn(d, "%s %s page" % (caption, page), window, screenshots, "%s-%s.png" % (caption, page), 8)
            d.keys(window, key)
        return True

    now = lambda: True
    folder = d.user_folder("AppData", "Local", "Programs", "Brevandil")
    d.start(["wine", setup], stderr=subprocess.DEVNULL)
    try:
        # The last page comes by itself once the files are copied, the
        # uninstaller last of them.
        def copied():
            if not os.path.exists(os.path.join(folder, "uninstall.exe")):
                return False
            time.sleep(3)
            return True

        if not walk("安装", (("welcome", "Return", now), ("folder", "Return", now), ("finish", "Return", copied))):
            return
        # Its last page runs the program: closed again.
        program = wait_for(lambda: d.window_titled(TITLE), timeout=60)
        d.check("the installer's last page runs the program", bool(program), program)
        if program:
            d.close_window(program)
            wait_for(lambda: not d.window_titled(TITLE), 20)
        d.run(["wineserver", "-w"], timeout=60)
        d.start(["wine", os.path.join(folder, "uninstall.exe")], stderr=subprocess.DEVNULL)
        if walk("卸载", (("confirm", "Return", now), ("components", "Escape", now))):
            # Leaving asks first: yes.
            time.sleep(1)
            d.run(["xdotool", "key", "Return"], check=False)
    finally:
        d.run(["wineserver", "-k"], check=False)
        d.run(["wineserver", "-w"], timeout=60, check=False)


def save_dialog(d, window, screenshots):
    """导出组成表… from the full text's menu: what to export (the category at the
    caret, 组成表, with pinyin: as it opens), then the save dialog, its
    suggested name read back from the clipboard as the user would copy it;
    each drawn with its Chinese; then cancelled."""
    d.click(window, 130, 84)
    d.click(window, 400, 200)
    # The menu key's menu, its third item from the end.
    d.keys(window, "shift+F10", "Up", "Up", "Up", "Return")
    sheet = wait_for(lambda: d.window_titled("导出组成表"), timeout=30)
    d.check("导出组成表… asks what to export", bool(sheet), sheet)
    if not sheet:
        return
    time.sleep(2)
    check_drawn(d, "what to export", sheet, screenshots, "export-choice.png", 20)
    d.keys(sheet, "Return")
    dialog = wait_for(lambda: (lambda w: w if w and w != sheet else None)(d.window_titled("导出组成表")), timeout=30)
    d.check("then the save dialog", bool(dialog), dialog)
    if not dialog:
        return
    time.sleep(2)
    check_drawn(d, "the save dialog", dialog, screenshots, "save-dialog.png", 20)
    d.keys(dialog, "ctrl+a", "ctrl+c")
    name = wait_for(lambda: clipboard(d.env), timeout=5)
    d.check("its suggested name says what the file holds", name == "组成表-补益之剂-注音.html", name)
    d.keys(dialog, "Escape")
    wait_for(lambda: not d.window_titled("导出组成表"), timeout=10)


def check_window(d, window, scale, screenshots):
    x, y, w, h = d.geometry(window)
    want = (CLIENT[0] * scale, CLIENT[1] * scale)
    d.check("the window's client area is %dx%d at %d DPI" % (want + (96 * scale,)), (w, h) == want, (w, h))
    pixels = grab(d.env, x, y, w, h)
    if screenshots:
        write_png(os.path.join(screenshots, "screenshot-windows-%ddpi.png" % (96 * scale)), pixels)
    # The introduction's text, below the banner and the tabs.
    text = [row[8 * scale:540 * scale] for row in pixels[110 * scale:520 * scale]]
    count, shapes = glyph_shapes(text)
    d.check("the introduction's characters are drawn, not boxes", count > 100 and shapes > count // 5,
            "%d glyphs, %d shapes" % (count, shapes))


def main():
    build = os.path.abspath(sys.argv[1])
    screenshots = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--screenshots" else None
    setups = sorted(glob.glob(os.path.join(build, "..", "dist", "Brevandil-*-setup.exe")))
    if not setups:
        raise Failure("no installer in dist/: windows/build.sh writes it")
    with WineDesktop(build) as d:
        d.bring_up()
        installer_pages(d, setups[-1], screenshots)
        d.wine([setups[-1], "/S"])
        folder = d.user_folder("AppData", "Local", "Programs", "Brevandil")
        shortcut = d.user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                 "中医Morvessa.lnk")
        with open(os.path.join(d.prefix, "user.reg"), encoding="utf-8", errors="replace") as reg:
            listed = "Uninstall\\\\Brevandil]" in reg.read()
        d.check("/S installs for the user: program, shortcut, uninstaller listed",
                os.path.exists(os.path.join(folder, "brevandil.exe")) and os.path.exists(shortcut) and listed,
                (os.listdir(folder) if os.path.isdir(folder) else folder, os.path.exists(shortcut), listed))

        proc, window = d.launch_from_shortcut(shortcut)
        check_window(d, window, 1, screenshots)
        save_dialog(d, window, screenshots)

        d.click(window, 391 + 37, 548 + 12)
        opened = wait_for(lambda: os.path.exists(d.opened) and open(d.opened).read().split(), timeout=20)
        d.check("软件更新 hands the update page to the system's URL opener", opened == [UPDATE], opened)

        # Full text, Ctrl+Home, Ctrl+R: the first formula; three lines shown,
        # 3 rates it 良好. Then the progress window (Ctrl+Shift+P), whose
        # 开启进度记录 is three steps back from the map (past the kinds' tabs
        # and 今日复习), writes the store.
        store = d.user_folder("AppData", "Roaming", "Kestrova", "brevandil", "progress.sqlite")
        d.click(window, 130, 84)
        d.click(window, 400, 200)
        d.keys(window, "ctrl+Home", "ctrl+r")
        practice = wait_for(lambda: d.window_titled("背诵", whole=False), timeout=20)
        d.check("Ctrl+R opens the practice window", bool(practice), practice)
        if practice:
            d.keys(practice, "space", "space", "space", "3")
            time.sleep(1)
            d.keys(window, "ctrl+shift+p")
            progress = wait_for(lambda: d.window_titled("学习进度"), timeout=20)
            if progress:
                d.keys(progress, "shift+Tab", "shift+Tab", "shift+Tab", "space")
            found = wait_for(lambda: os.path.exists(store), timeout=20)
            d.check("with recording on, the store is under %APPDATA%", bool(found), store)
        d.close_window(window)
        d.check("the program ends when its window closes", bool(wait_for(lambda: not d.window_titled(TITLE), 20)),
                d.window_titled(TITLE))
        d.run(["wineserver", "-w"], timeout=60)

        d.set_dpi(192)
        proc, window = d.launch_from_shortcut(shortcut)
        check_window(d, window, 2, screenshots)
        d.close_window(window)
        wait_for(lambda: not d.window_titled(TITLE), 20)
        d.run(["wineserver", "-w"], timeout=60)

        d.wine([os.path.join(folder, "uninstall.exe"), "/S"])
        with open(os.path.join(d.prefix, "user.reg"), encoding="utf-8", errors="replace") as reg:
            listed = "Uninstall\\\\Brevandil]" in reg.read()
        d.check("/S uninstalls: the program's folder, shortcut and entry go",
                not os.path.exists(folder) and not os.path.exists(shortcut) and not listed,
                (os.listdir(folder) if os.path.isdir(folder) else None, os.path.exists(shortcut), listed))
        d.check("and the progress stays", os.path.exists(store), store)
        return 1 if d.failures else 0


if __name__ == "__main__":
    run_main(main)
