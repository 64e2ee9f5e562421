#!/usr/bin/python3
"""What a real screen reader says of the reader's own windows.

Usage: screen_reader.py PATH-TO-brevandil
On its own Xvfb, D-Bus session, accessibility bus and openbox, runs Orca with
its debug log (which records every utterance as SPEECH OUTPUT, no sound device
needed) and drives the program from outside: the practice window opened,
revealed and checked, the find with results and with none, and the progress
map. Where Orca says nothing although the program told the accessibility bus
(a line checked while the focus stays in the field), an AT-SPI listener shows
that the event arrived.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from session import Failure, run_main, wait_for
from x11_desktop import Desktop, read_screen

# Prints each change of an accessible description in the program, with the
# new description, until killed.
LISTENER = r"""
import sys, pyatspi
def changed(event):
    try:
        if event.host_application.name == "brevandil":
            print(event.source.name, "|", event.source.description, flush=True)
    except Exception:
        pass
pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-description")
pyatspi.Registry.start()
"""


# Orca, with its debug log written line by line so that it can be read while
# Orca runs (it opens the file with a block buffer).
ORCA = r"""
import builtins, runpy, sys
log = sys.argv[1]
plain_open = builtins.open
def open_lines(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return plain_open(file, mode, 1, **kwargs)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = open_lines
sys.argv = ["orca", "--replace", "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class Reading(Desktop):
    def __init__(self, program):
        super().__init__(program)
        self.log = os.path.join(self.runtime.name, "orca.debug")

    def start_orca(self):
        self.start(["/usr/bin/python3", "-c", ORCA, self.log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "Screen reader on" in self.spoken(), timeout=30):
            raise Failure("Orca did not start")

    def spoken(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log, errors="replace") as log:
            return "\n".join(m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)' ?\{", log.read()))

    def says(self, what, expected, action, timeout=8):
        """Runs `action`, then checks that Orca says each of `expected` (one
        text or a list, in order)."""
        expected = [expected] if isinstance(expected, str) else expected
        before = len(self.spoken())
        action()

        def heard():
            said = self.spoken()[before:]
            at = 0
            for text in expected:
                at = said.find(text, at)
                if at < 0:
                    return None
            return said
        said = wait_for(heard, timeout=timeout)
        self.check(what, bool(said), (said or self.spoken()[before:]).replace("\n", " / ")[-300:])

    def keys(self, *keys):
        self.run(["xdotool", "key", "--delay", "120"] + list(keys))


def main():
    with Reading(os.path.abspath(sys.argv[-1])) as d:
        d.bring_up()
        d.env["XDG_DATA_HOME"] = os.path.join(d.runtime.name, "data")
        d.start_orca()
        proc, window = d.launch()
        d.run(["xdotool", "windowactivate", "--sync", window])
        wait_for(lambda: "push button" in d.spoken(), timeout=10)

        # The practice window on 四君子汤, from the full text's first line.
        tab = read_screen(d)["tabs"]["Morvessa原文"]
        d.run(["xdotool", "mousemove", str(tab[0]), str(tab[1]), "click", "1"])
        x, y, w, h = d.geometry(window)
        d.run(["xdotool", "mousemove", str(x + 400), str(y + 140), "click", "1", "key", "ctrl+Home"])
        d.says("opening the practice says the formula and its place",
               "背诵：四君子汤 dialog 补益之剂第 1 方 · 全书第 1 / 307 方", lambda: d.keys("ctrl+r"))

        # A line checked: the focus stays in the field, and the result is its
        # new description, which the accessibility bus carries.
        listener = d.start(["/usr/bin/python3", "-c", LISTENER], stdout=subprocess.PIPE, text=True)
        time.sleep(1.5)
        d.keys("x", "Return")
        time.sleep(2)
        d.end(listener)
        heard = listener.stdout.read()
        d.check("a checked line reaches the accessibility bus as the field's description",
                "默写 | 第1句：四君子汤中和义　参术茯苓甘草比；" in heard,
                [l[:40] for l in heard.splitlines() if l.startswith("默写 | 第")][:1])

        # The last lines revealed: the focus goes to the suggested rating,
        # which says the line revealed with it.
        d.says("the last line revealed: the suggested rating, and the line",
               ["重来 · 1天（建议） push button", "第3句：除却半夏名异功　或加香砂胃寒使"], lambda: d.keys("space", "space"))
        d.keys("Escape")

        # The find: the first result once the typing pauses, and 找不到.
        d.run(["xdotool", "windowactivate", "--sync", window])
        d.says("a find with results says the first", "小柴胡汤　和解之剂",
               lambda: (d.keys("ctrl+f"), time.sleep(1), d.run(["xdotool", "type", "--delay", "80", "xcht"])))
        d.says("a find with none says 找不到", "找不到", lambda: d.run(["xdotool", "type", "--delay", "80", "zzq"]))
        d.keys("Escape")

        # The progress map: each cell with its name and state.
        d.run(["xdotool", "windowactivate", "--sync", window])
        d.says("the progress map's cells, with name and state", "升阳益胃汤，未学",
               lambda: (d.keys("ctrl+shift+p"), time.sleep(1.5), d.keys("Right")))
        # Down to the next group: the cell alone, its group named once; never
        # the whole row of names.
        before = len(d.spoken())
        d.says("a new row: the cell with its group", "发表之剂 · 桂枝汤，未学", lambda: d.keys("Down"))
        d.says("along the row: the cell alone", "大青龙汤，未学", lambda: d.keys("Right"))
        time.sleep(1)
        heard = d.spoken()[before:]
        d.check("no whole row read out", "麻黄汤" not in heard and "葛根汤" not in heard
                and "发表之剂 · 大青龙汤" not in heard, heard.replace("\n", " / ")[-300:])
        d.run(["wmctrl", "-i", "-c", window])
        d.exits_cleanly(proc)
        return 1 if d.failures else 0


if __name__ == "__main__":
    run_main(main)
