# SPDX-License-Identifier: MIT
"""A program on a pseudo-terminal of its own, for the e2e tests in Python: the
test holds both ends, reads what the program draws and waits for it to end.
"""
import fcntl
import os
import resource
import select
import signal
import struct
import termios
import time

failures = 0


def check(ok, what):
    """One line per check, "ok: ..." or "FAIL: ..."; failures counts the latter."""
    global failures
    print(("ok: " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures += 1


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Program:
    """argv on a new pseudo-terminal in workdir, with env added to the environment;
    with stopped, the terminal's output is stopped (flow control) before it starts."""

    def __init__(self, argv, workdir, env=None, stopped=False):
        self.master, self.slave = os.openpty()
        set_size(self.slave, 25, 80)
        self.modes_before = termios.tcgetattr(self.slave)
        if stopped:
            termios.tcflow(self.slave, termios.TCOOFF)
        self.output = b""
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(self.slave, fd)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            # A Python parent leaves SIGPIPE ignored in its children; a program
            # started from a shell has the default action.
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)
            os.chdir(workdir)
            full = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", ESCDELAY="10")
            full.update(env or {})
            os.execvpe(argv[0], argv, full)
        self.status = None

    def read_some(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return False
        try:
            self.output += os.read(self.master, 65536)
        except OSError:  # the program has gone and the terminal with it
            return False
        return True

    def read_until_quiet(self, quiet=0.3, limit=5.0):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if not self.read_some(quiet):
                return

    def wait_for_text(self, text, limit=10.0):
        """Reads until the program has drawn text (UTF-8); False if it did not within limit."""
        want = text.encode()
        start = len(self.output)
        end = time.monotonic() + limit
        while want not in self.output[start:] and time.monotonic() < end:
            self.read_some(0.05)
        return want in self.output[start:]

    def send(self, data):
        os.write(self.master, data)

    def wait_exit(self, limit, read=False):
        """Seconds until the program ended (None if it did not within limit).
        With read, its output is read meanwhile (and after its end); without,
        nobody reads it, as on a stalled link."""
        t0 = time.monotonic()
        while time.monotonic() - t0 < limit:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                if read:
                    self.read_until_quiet(0.05, 1.0)
                return time.monotonic() - t0
            if read:
                self.read_some(0.005)
            else:
                time.sleep(0.005)
        return None

    def shell_status(self):
        """The status as a shell shows it: 128 + the signal for a killed process."""
        if os.WIFSIGNALED(self.status):
            return 128 + os.WTERMSIG(self.status)
        return os.WEXITSTATUS(self.status)

    def modes_restored(self):
        """The terminal's modes are those it had before the program ran."""
        return termios.tcgetattr(self.slave) == self.modes_before

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.master)
        os.close(self.slave)
