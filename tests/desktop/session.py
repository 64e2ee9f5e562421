"""Processes started for a desktop test, and ended by process id however the test ends."""
import os
import re
import signal
import subprocess
import sys
import time


class Failure(Exception):
    pass


class Session:
    def __init__(self):
        self.procs = []
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "WAYLAND_", "DISPLAY"))}
        self.failures = 0

    # -- processes -------------------------------------------------------
    def start(self, cmd, env=None, **kw):
        """Starts `cmd` in a process group of its own, so that whatever it starts ends with it."""
        proc = subprocess.Popen(cmd, env=env or self.env, start_new_session=True, stdin=subprocess.DEVNULL, **kw)
        self.procs.append(proc)
        return proc

    def end(self, proc, timeout=5.0):
        if proc.poll() is None:
            self._signal(proc, signal.SIGTERM)
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self._signal(proc, signal.SIGKILL)
                proc.wait()
        else:
            self._signal(proc, signal.SIGKILL)  # anything its group left behind

    @staticmethod
    def _signal(proc, sig):
        try:
            os.killpg(proc.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass

    def close(self):
        for proc in reversed(self.procs):
            self.end(proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- commands and checks ---------------------------------------------
    def run(self, cmd, env=None, check=True, timeout=20):
        # (What a Windows program prints under a Chinese locale is not UTF-8.)
        out = subprocess.run(cmd, env=env or self.env, capture_output=True, text=True, errors="replace",
                             timeout=timeout)
        if check and out.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(cmd), out.stderr.strip()))
        return out.stdout

    # -- the X desktop ----------------------------------------------------
    def start_x_server(self, size):
        """An Xvfb of `size` (width, height), answering, as DISPLAY."""
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % size, "-nolisten", "tcp"],
                   pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        if not wait_for(lambda: self.run(["xprop", "-root"], check=False)):
            raise Failure("Xvfb does not answer")

    def start_window_manager(self):
        """openbox on DISPLAY, started again if it gave up at once (it did once
        on a busy machine, not finding the display it was given)."""
        managed = lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"], check=False)
        for _attempt in range(3):
            wm = self.start(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL)
            if wait_for(lambda: wm.poll() is not None or managed()) and wm.poll() is None:
                return
        raise Failure("openbox did not start")

    def geometry(self, window):
        """Where a window is on the screen, and its size: x, y, width, height."""
        info = self.run(["xwininfo", "-id", window])
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def check(self, what, ok, seen):
        print("%s %s: %s" % ("PASS" if ok else "FAIL", what, seen), flush=True)
        if not ok:
            self.failures += 1


def wait_for(condition, timeout=10.0, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def run_main(main):
    """Runs a test's main and exits with its status; a Failure counts as a failed check."""
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAIL", failure, flush=True)
        sys.exit(1)
