#!/usr/bin/python3
"""The reader under a headless Wayland compositor: its window appears.

Usage: wayland_smoke.py PATH-TO-brevandil
Starts weston on a socket of its own, runs the program on Qt's Wayland platform
with the protocol traced, and checks from the trace that the compositor took
the window as a top-level with the program's title and fixed size, configured
it, and that the program drew into it.
"""
import os
import re
import subprocess
import sys
import tempfile

from session import Failure, Session, run_main, wait_for


def main():
    program = os.path.abspath(sys.argv[1])
    with Session() as s, tempfile.TemporaryDirectory(prefix="brevandil-wl-") as runtime:
        os.chmod(runtime, 0o700)
        s.env.update(XDG_RUNTIME_DIR=runtime, HOME=runtime)
        socket = "brevandil-%d" % os.getpid()
        s.start(["weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(os.path.join(runtime, socket))):
            raise Failure("weston did not start")

        trace_path = os.path.join(runtime, "trace.log")
        with open(trace_path, "w") as trace_file:
            env = dict(s.env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
            app = s.start([program], env=env, stdout=subprocess.DEVNULL, stderr=trace_file)
            drawn = re.compile(r"configure\(.*\n(?:.*\n)*?.*ack_configure(?:.*\n)*?.*wl_surface@\d+\.attach\(wl_buffer")
            wait_for(lambda: drawn.search(open(trace_path).read()), timeout=20, step=0.1)
            running = app.poll() is None
            s.end(app)
        trace = open(trace_path).read()
        title = re.search(r'xdg_toplevel@\d+\.set_title\("([^"]*)"\)', trace)
        s.check("the program ran on Wayland", running, "running until closed")
        s.check("a top-level with the caption", title and title.group(1) == "中医Morvessa1.01.20160123",
                title.group(0) if title else None)
        sizes = re.findall(r"xdg_toplevel@\d+\.set_(min|max)_size\((\d+), (\d+)\)", trace)
        s.check("fixed size", ("min", "566", "598") in sizes and ("max", "566", "598") in sizes, sizes[:2])
        app_id = re.search(r'set_app_id\("([^"]*)"\)', trace)
        s.check("app id", app_id and app_id.group(1) == "example.kestrova.Brevandil", app_id.group(0) if app_id else None)
        s.check("configured and drawn", bool(drawn.search(trace)), "configure, ack_configure, attach")
        return 1 if s.failures else 0


if __name__ == "__main__":
    run_main(main)
