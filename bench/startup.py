#!/usr/bin/python3
"""Start-up time and memory of the reader against three floors, a bare Qt window
(floor), a bare Qt window with one text box showing the introduction in the
reader's face and size (textfloor) and the reader's main window built from its
description with nothing wired to it (formfloor), and, optionally, other
programs a user might open the same text in (or another build of the reader).

Usage: startup.py [--runs N] BUILD-DIR [--peer NAME=COMMAND ...]
  e.g. startup.py build --peer "featherpad=featherpad content/fulltext.txt"

Under its own Xvfb and openbox, it starts each program in turn, interleaved
(A B A B ...; one warm-up round, then N counted rounds), and measures the
time from exec until the program's top-level window is mapped (polled every
half millisecond) and its resident memory (VmRSS, VmHWM) when mapped and one
second later, and then, from /proc/PID/smaps, how much of the program file's
own mappings is resident and how much of it was written (relocated) in
memory. It prints the medians and the ratios against the floor.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from session import Session, wait_for  # noqa: E402

from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.error import XError  # noqa: E402


def memory(pid):
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024.0  # MiB
    return values


def own_mapping(pid):
    """Resident and private dirty KiB of the mappings of the program file."""
    exe = os.path.realpath("/proc/%d/exe" % pid)
    rss = dirty = 0
    current = None
    with open("/proc/%d/smaps" % pid) as smaps:
        for line in smaps:
            fields = line.split()
            if not line[0].isupper() or not fields[0].endswith(":"):  # a mapping's header
                current = fields[5] if len(fields) > 5 else None
            elif current == exe and fields[0] == "Rss:":
                rss += int(fields[1])
            elif current == exe and fields[0] == "Private_Dirty:":
                dirty += int(fields[1])
    return rss, dirty


class Bench(Session):
    def bring_up(self):
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                   pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            self.env["DISPLAY"] = ":" + pipe.readline().strip()
        self.start(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL)
        self.x = xdisplay.Display(self.env["DISPLAY"])
        self.root = self.x.screen().root
        self.client_list = self.x.intern_atom("_NET_CLIENT_LIST")
        self.wm_pid = self.x.intern_atom("_NET_WM_PID")
        wait_for(lambda: self.root.get_full_property(self.x.intern_atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType))

    def mapped_window(self, pid):
        clients = self.root.get_full_property(self.client_list, X.AnyPropertyType)
        for wid in (clients.value if clients else []):
            window = self.x.create_resource_object("window", wid)
            try:
                owner = window.get_full_property(self.wm_pid, X.AnyPropertyType)
                if owner and owner.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
                    return window
            except XError:  # a window of the previous run, going
                continue
        return None

    def measure(self, command):
        env = dict(self.env, QT_QPA_PLATFORM="xcb")
        started = time.perf_counter()
        proc = self.start(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = None
        while window is None and time.perf_counter() - started < 30:
            window = self.mapped_window(proc.pid)
            if window is None:
                time.sleep(0.0005)
        mapped = time.perf_counter() - started
        at_map = memory(proc.pid)
        time.sleep(1.0)
        later = memory(proc.pid)
        own, dirty = own_mapping(proc.pid)
        self.end(proc)
        if window is None:
            raise RuntimeError("no window from %s" % command)
        return {"ms": mapped * 1000, "rss": at_map["VmRSS"], "rss1s": later["VmRSS"], "hwm1s": later["VmHWM"],
                "own": own, "dirty": dirty}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("build")
    parser.add_argument("--peer", action="append", default=[])
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = [("floor", [os.path.join(build, "bench", "bench_floor")]),
                ("textfloor", [os.path.join(build, "bench", "bench_textfloor")]),
                ("formfloor", [os.path.join(build, "bench", "bench_formfloor")]),
                ("reader", [os.path.join(build, "brevandil")])]
    for peer in args.peer:
        name, _, command = peer.partition("=")
        programs.append((name, shlex.split(command)))

    results = {name: [] for name, _ in programs}
    with Bench() as bench:
        bench.bring_up()
        for round_ in range(args.runs + 1):
            for name, command in programs:
                sample = bench.measure(command)
                if round_ > 0:  # the first round warms the caches
                    results[name].append(sample)

    def median(name, key):
        return statistics.median(s[key] for s in results[name])

    print("%d counted runs each, interleaved, after a warm-up round" % args.runs)
    print("%-10s %14s %14s %16s %14s %18s %16s" % ("program", "start-to-map", "RSS at map", "RSS after 1 s",
                                                   "peak (HWM)", "own file resident", "own file dirty"))
    for name, command in programs:
        size = os.path.getsize(command[0]) / 1024 if os.path.isfile(command[0]) else 0
        print("%-10s %11.1f ms %11.1f MB %13.1f MB %11.1f MB %9d of %5d KB %13d KB" % (
            name, median(name, "ms"), median(name, "rss"), median(name, "rss1s"), median(name, "hwm1s"),
            median(name, "own"), size, median(name, "dirty")))
    floors = ("floor", "textfloor", "formfloor")
    for floor in floors:
        floor_ms, floor_rss = median(floor, "ms"), median(floor, "rss1s")
        for name, _ in programs[floors.index(floor) + 1:]:
            print("%s / %s: start-to-map %.2f x, RSS after 1 s %+.1f MB" % (
                name, floor, median(name, "ms") / floor_ms, median(name, "rss1s") - floor_rss))


if __name__ == "__main__":
    main()
