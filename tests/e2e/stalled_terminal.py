#!/usr/bin/env python3
"""The program on a terminal that takes no output (a stalled link): signals and
the normal way out must still end it at once, and output stopped while it was
stopped is started again when it continues.

    stalled_terminal.py VELKORA KEYECHO

Each program runs on a pseudo-terminal of its own in a fresh temporary directory.
Prints one line per check ("ok: ..." or "FAIL: ..."); exits 1 if any failed.
"""
import fcntl
import os
import resource
import select
import signal
import struct
import sys
import tempfile
import termios
import time

failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures += 1


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Program:
    """argv on a new pseudo-terminal; the test holds both ends."""

    def __init__(self, argv, workdir):
        self.master, self.slave = os.openpty()
        set_size(self.slave, 25, 80)
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(self.slave, fd)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            os.chdir(workdir)
            env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", ESCDELAY="10")
            os.execvpe(argv[0], argv, env)
        self.status = None

    def read_until_quiet(self, quiet=0.3, limit=5.0):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            r, _, _ = select.select([self.master], [], [], quiet)
            if not r:
                return
            os.read(self.master, 65536)

    def blocked_writing(self):
        """The program sits in a write to its terminal (fd 1)."""
        try:
            with open(f"/proc/{self.pid}/syscall") as f:
                fields = f.read().split()
        except OSError:
            return False
        # write is 1 on x86-64, 64 on arm64 and riscv64, 4 on i386 and arm
        return len(fields) > 1 and fields[0] in ("1", "64", "4") and int(fields[1], 16) == 1

    def wait_exit(self, limit):
        """Seconds until the program ended (None if it did not within limit)."""
        t0 = time.monotonic()
        while time.monotonic() - t0 < limit:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                return time.monotonic() - t0
            time.sleep(0.005)
        return None

    def shell_status(self):
        """The status as a shell shows it: 128 + the signal for a killed process."""
        if os.WIFSIGNALED(self.status):
            return 128 + os.WTERMSIG(self.status)
        return os.WEXITSTATUS(self.status)

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.master)
        os.close(self.slave)


def backlog(p):
    """Makes the program redraw its whole screen again and again while nobody
    reads, until it is stuck in a write; False if that never happens."""
    for i in range(400):
        set_size(p.master, 25 + (i & 1), 80)  # every change is a full redraw
        time.sleep(0.01)
        if p.blocked_writing():
            time.sleep(0.05)
            if p.blocked_writing():
                return True
    return False


def signal_on_backlog(argv, workdir, name, wanted):
    p = Program(argv, workdir)
    try:
        p.read_until_quiet()
        if not backlog(p):
            check(False, f"SIG{name}: the output never backed up")
            return
        os.kill(p.pid, getattr(signal, "SIG" + name))
        took = p.wait_exit(1.0)
        check(took is not None, f"SIG{name} ends the program within 1 s although its output is stuck")
        if took is not None:
            check(p.shell_status() == wanted, f"SIG{name}: status {p.shell_status()}, wanted {wanted}")
    finally:
        p.close()


def exit_on_stopped_output(argv, workdir):
    """Output stopped as by flow control, then the key that ends the program: it must not
    wait for the terminal for ever on its way out."""
    p = Program(argv, workdir)
    try:
        p.read_until_quiet()
        termios.tcflow(p.slave, termios.TCOOFF)
        os.write(p.master, b"q")
        took = p.wait_exit(1.0)
        check(took is not None, "q ends keyecho within 1 s although the terminal takes no output")
        if took is not None:
            check(p.shell_status() == 0, f"the normal way out keeps status 0 (got {p.shell_status()})")
    finally:
        termios.tcflow(p.slave, termios.TCOON)
        p.close()


def state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def output_restarted_on_continue(argv, workdir):
    """Output stopped while the program was stopped (Ctrl+S under the shell's
    modes): when it is continued it starts the output again and redraws."""
    p = Program(argv, workdir)
    try:
        p.read_until_quiet()
        os.kill(p.pid, signal.SIGSTOP)
        for _ in range(200):
            if state(p.pid) == "T":
                break
            time.sleep(0.005)
        termios.tcflow(p.slave, termios.TCOOFF)
        os.kill(p.pid, signal.SIGCONT)
        got = b""
        end = time.monotonic() + 2.0
        while b"keyecho" not in got and time.monotonic() < end:
            r, _, _ = select.select([p.master], [], [], 0.1)
            if r:
                got += os.read(p.master, 65536)
        check(b"keyecho" in got, "continued: output started again and the screen redrawn")
        os.write(p.master, b"q")
        took = p.wait_exit(2.0)
        check(took is not None and p.shell_status() == 0, "continued: q still ends it with status 0")
    finally:
        termios.tcflow(p.slave, termios.TCOON)
        p.close()


def main():
    velkora, keyecho = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as workdir:
        for name, wanted in (("TERM", 143), ("INT", 130), ("HUP", 129), ("QUIT", 131)):
            signal_on_backlog([velkora], workdir, name, wanted)
        signal_on_backlog([keyecho], workdir, "TERM", 143)
        exit_on_stopped_output([keyecho], workdir)
        output_restarted_on_continue([keyecho], workdir)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
