#!/usr/bin/python3
"""What a real screen reader says of the reader's own windows.

Usage: screen_reader.py PATH-TO-brevandil
On its own Xvfb, D-Bus session, accessibility bus and openbox, runs Orca with
its debug log (which records every utterance as SPEECH OUTPUT, no sound device
needed) and drives the program from outside: the practice window opened,
revealed and checked, the find with results and with none, and the progress
map; that each change is said once, right, and that no line of another
formula is ever said.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from session import Failure, run_main, wait_for
from x11_desktop import Desktop, read_screen

# Orca, with its debug log written line by line so that it can be read while
# Orca runs (it opens the file with a block buffer). It is this test's own
# Orca, on this test's own D-Bus session and runtime folder, and it leaves
# every other Orca alone: it is never started with --replace (which kills
# every process of the user named orca), it does not look for other Orcas of
# the user (another suite's or the user's own, on other sessions) and it
# names its process otherwise, so that another's --replace or look-up does not
# find it either.
ORCA = r"""
import builtins, sys
log = sys.argv[1]
plain_open = builtins.open
def open_lines(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return plain_open(file, mode, 1, **kwargs)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = open_lines
sys.argv = ["orca", "--debug-file=" + log]
launcher = {"__name__": "brevandil_orca", "__file__": "/usr/bin/orca"}
with plain_open("/usr/bin/orca") as source:
    exec(compile(source.read(), "/usr/bin/orca", "exec"), launcher)
name_process = launcher["setProcessName"]
launcher["setProcessName"] = lambda name: name_process("brevandil-orca")
launcher["otherOrcas"] = lambda: []
launcher["cleanup"] = lambda sigval: None
sys.exit(launcher["main"]())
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

    def says(self, what, expected, action, timeout=15):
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
        """Types `keys` to whatever has the focus, once no key is held down
        (a key left held would change what these mean)."""
        if self.held_keys():
            wait_for(lambda: not self.held_keys(), timeout=2)
        held = self.held_keys()
        if held:
            self.check("no key held before typing %s" % " ".join(keys), False, held)
        self.run(["xdotool", "key", "--delay", "120"] + list(keys))


def main():
    with Reading(os.path.abspath(sys.argv[-1])) as d:
        try:
            return run(d)
        finally:
            # Orca's log kept where asked, to read what it heard and why.
            if os.environ.get("BREVANDIL_ORCA_LOG") and os.path.exists(d.log):
                shutil.copy(d.log, os.environ["BREVANDIL_ORCA_LOG"])


def run(d):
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
    # Ctrl+R to the main window, activated: the keys reach it and nothing else.
    # Said as the window's activation, or as the notification that
    # follows it (which a screen reader never misses).
    d.says("opening the practice says the formula and its place",
           ["背诵：四君子汤", "补益之剂第 1 方 · 全书第 1 / 307 方"],
           lambda: (d.run(["xdotool", "windowactivate", "--sync", window]), d.keys("ctrl+r")), timeout=20)
    # Which failed, where it did: the window, or what was said of it.
    d.check("the practice window opened", bool(wait_for(lambda: d.window_titled(proc.pid, "背诵"), timeout=5)),
            d.windows_of(proc.pid))

    # Each change the user causes is spoken once, and right; never a line
    # of another formula.
    sijunzi = ["四君子汤中和义", "益以夏陈名六君", "除却半夏名异功"]

    def fresh(what, keys, expected, stale):
        before = len(d.spoken())
        d.says(what, expected, lambda: d.keys(*keys))
        time.sleep(0.5)
        heard = d.spoken()[before:]
        d.check(what + ": nothing of another formula", not any(line in heard for line in stale),
                heard.replace("\n", " / ")[-200:])

    fresh("Space says the line revealed", ["space"], "第1句：四君子汤中和义　参术茯苓甘草比", [])
    fresh("Enter on a typed line says it and its result", ["x", "Return"],
          "第2句：益以夏陈名六君　祛痰补气阳虚饵；第1字「益」漏写", [])
    fresh("the last line: it, and the rating suggested", ["space"],
          "第3句：除却半夏名异功　或加香砂胃寒使。请评分，建议：重来", [])
    fresh("a rating says itself and the next formula", ["3"],
          "已评：四君子汤 良好。下一方：升阳益胃汤，补益之剂第 2 方", sijunzi)
    fresh("the next formula's line", ["space"], "第1句：升阳益胃参术芪　黄连半夏草陈皮", sijunzi)

    # What is in the formula, recalled: 组成 typed, each herb said as it
    # is named, the check; 方名 never says the name before its check.
    fresh("组成 says the formula and what to do", ["ctrl+2"], ["组成：升阳益胃汤", "写出本方组成"], sijunzi)
    d.says("each herb is said as it is named", "已写出：人参",
           lambda: d.run(["xdotool", "type", "--delay", "80", "renshen "]))
    fresh("Enter checks: right, missing, and the rating suggested", ["Return"],
          ["对 1 味：人参", "漏 13 味", "请评分，建议：重来"], sijunzi)
    before = len(d.spoken())
    d.says("方名 says where the formula is and its clue, not its name",
           ["方名：补益之剂第 2 方", "写出方名", "组成：人参", "第1句：（方名）参术芪"],
           lambda: d.keys("ctrl+3"))
    d.says("Ctrl+L says the 方名 clue again", ["方名：补益之剂第 2 方", "组成：人参", "第2句：苓泻防风羌独活"],
           lambda: d.keys("ctrl+l"))
    time.sleep(0.5)
    heard = d.spoken()[before:]
    d.check("方名: the name not said", "升阳益胃" not in heard, heard.replace("\n", " / ")[-200:])
    # PgDn in the field: the next formula's clue, the keyboard still in
    # the field (a button taking it would be heard).
    before = len(d.spoken())
    d.says("PgDn in 方名 says the next formula's clue", ["补益之剂第 3 方", "组成：", "第1句："],
           lambda: d.keys("Next"))
    d.says("PgUp in 方名 says the formula before", ["补益之剂第 2 方", "第1句：（方名）"], lambda: d.keys("Prior"))
    time.sleep(0.5)
    heard = d.spoken()[before:]
    d.check("PgDn and PgUp leave the keyboard in the field", "button" not in heard and "上一方" not in heard,
            heard.replace("\n", " / ")[-300:])
    d.says("填空 says its gapped verse", ["填空：", "第1句：升阳益胃（第1空）", "（第2空）"],
           lambda: d.keys("ctrl+2", "ctrl+k"))
    d.says("Ctrl+L says the gapped verse again", ["填空：", "（第1空）"], lambda: d.keys("ctrl+l"))
    d.keys("ctrl+k")
    d.says("背诵 again", "背诵：升阳益胃汤", lambda: d.keys("ctrl+1"))
    d.keys("Escape")
    d.run(["xdotool", "windowactivate", "--sync", window])
    fresh("today's review opened", ["ctrl+shift+r"], ["今日复习", "升阳益胃汤，补益之剂第 2 方"],
          sijunzi + ["升阳益胃参术芪"])
    d.keys("Escape")

    # The find: the first result once the typing pauses, and 找不到.
    d.run(["xdotool", "windowactivate", "--sync", window])
    d.says("a find with results says the first", "小柴胡汤　和解之剂",
           lambda: (d.keys("ctrl+f"), time.sleep(1), d.run(["xdotool", "type", "--delay", "80", "xcht"])))
    d.says("a find with none says 找不到", "找不到", lambda: d.run(["xdotool", "type", "--delay", "80", "zzq"]))
    d.keys("Escape")

    # What is in a formula: the window at the caret (at 升阳益胃汤 since
    # the review), and the herb index's rows as the filter narrows them.
    d.run(["xdotool", "windowactivate", "--sync", window])
    d.says("the 组成 window says the formula and its herbs", ["组成：", "组成：人参"], lambda: d.keys("ctrl+i"))
    d.check("the 组成 window opened", bool(wait_for(lambda: d.window_titled(proc.pid, "组成"), timeout=5)),
            d.windows_of(proc.pid))
    # The caret walked down the text with the window open: each line is
    # read, the window says each formula once, and never takes the
    # screen reader's focus from the text.
    d.run(["xdotool", "windowactivate", "--sync", window])
    d.keys("ctrl+Home")
    time.sleep(1)
    walk = [("1．四君子汤",), ("四君子汤中和义",), ("益以夏陈名六君",), ("除却半夏名异功",),
            ("2．升阳益胃汤", "升阳益胃汤。组成："), ("升阳益胃参术芪",), ("苓泻防风羌独活",),
            ("3．黄芪鳖甲散", "黄芪鳖甲散。组成："), ("黄芪鳖甲地骨皮",), ("地黄芍药天冬桂",)]
    before = len(d.spoken())
    for step in walk:
        d.says("Down: %s heard" % " then ".join(step), list(step), lambda: d.keys("Down"))
        time.sleep(0.6)
    time.sleep(1)
    heard = d.spoken()[before:]
    d.check("each formula's 组成 heard once on the walk",
            [heard.count(name + "。组成：") for name in ("四君子汤", "升阳益胃汤", "黄芪鳖甲散")] == [0, 1, 1],
            heard.replace("\n", " / ")[-300:])
    d.check("the walk never went into the 组成 window", "dialog" not in heard and "list" not in heard,
            heard.replace("\n", " / ")[-300:])
    d.run(["xdotool", "windowactivate", "--sync", window])
    # The herb index: what the filter found once the typing pauses, the
    # keyboard and the screen reader in the filter; each row once.
    d.says("the herb filter says what it found", "味",
           lambda: (d.keys("ctrl+shift+i"), time.sleep(1), d.run(["xdotool", "type", "--delay", "80", "baizhu"])))
    time.sleep(0.5)
    before = len(d.spoken())
    d.says("the herb index says its rows", "白术 bái zhú", lambda: d.keys("Down"))
    time.sleep(1.5)
    heard = d.spoken()[before:]
    d.check("the row is said once", heard.count("白术 bái zhú") == 1, heard.replace("\n", " / ")[-300:])
    d.says("a herb checked is said", "已勾选 白术", lambda: d.keys("space"))
    d.says("a filter that finds none says 找不到", "找不到",
           lambda: (d.keys("shift+Tab"), d.run(["xdotool", "type", "--delay", "80", "xyzq"])))
    # Enter on a formula: where it went, and the keyboard in the text.
    d.keys("ctrl+a")
    d.run(["xdotool", "type", "--delay", "80", "chaihu"])
    time.sleep(0.6)
    d.keys("Down", "space", "Return")
    time.sleep(0.8)
    d.says("a formula chosen in the index is said", "已选 ", lambda: d.keys("space"))
    d.says("Enter on a formula says where it went", ["第", "句："], lambda: d.keys("Return"))
    d.check("Enter on a formula puts the keyboard in the text",
            bool(wait_for(lambda: d.run(["xdotool", "getactivewindow"]).strip() == str(int(window, 16)), timeout=5)),
            d.run(["xdotool", "getactivewindow"]).strip())
    # Closed and opened again: nothing of the last visit is said.
    d.run(["xdotool", "windowactivate", "--sync", window])
    d.keys("ctrl+shift+i")
    d.keys("Escape")
    time.sleep(0.5)
    before = len(d.spoken())
    d.run(["xdotool", "windowactivate", "--sync", window])
    d.says("the herb index opened again", "筛选药物", lambda: d.keys("ctrl+shift+i"), timeout=10)
    time.sleep(1.5)
    heard = d.spoken()[before:]
    d.check("opened again, nothing of the last visit said",
            not any(old in heard for old in ("柴胡 chái hú", "白术 bái zhú", "已选 ", "已勾选", "第", "味")),
            heard.replace("\n", " / ")[-300:])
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
