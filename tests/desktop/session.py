"""Processes started for a desktop test, and ended by process id however the test ends."""
import os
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
        out = subprocess.run(cmd, env=env or self.env, capture_output=True, text=True, timeout=timeout)
        if check and out.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(cmd), out.stderr.strip()))
        return out.stdout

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
