# SPDX-License-Identifier: MIT
"""Runs a program on a pseudo-terminal of 80×25 and reads what it writes."""
import atexit
import fcntl
import os
import pty
import select
import shutil
import struct
import tempfile
import termios
import time


def no_devices():
    """An empty directory to look for ports in, made once per process."""
    global _NO_DEVICES
    if _NO_DEVICES is None:
        _NO_DEVICES = tempfile.mkdtemp(prefix="velkora-no-devices-")
        atexit.register(shutil.rmtree, _NO_DEVICES, True)
    return _NO_DEVICES


_NO_DEVICES = None


# The adapters of every benchmark run of the program: all four entries named,
# so that no real port of the machine is ever opened.
SIM_ADAPTERS = ["--lpt1=sim-printer", "--lpt2=sim-loopback", "--lpt3=absent", "--lpt4=absent"]


class PtyProgram:
    def __init__(self, argv, term="xterm-256color", rows=25, columns=80):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            env = dict(os.environ, TERM=term, LC_ALL="C.UTF-8")
            # No port of this machine is detected: ports are looked for in an empty tree.
            env.setdefault("VELKORA_DEVICE_ROOT", no_devices())
            os.execvpe(argv[0], argv, env)
        self.received = 0
        self.last_chunk = b""

    def read_for(self, seconds):
        """Reads for the given time; returns the bytes."""
        end = time.monotonic() + seconds
        out = bytearray()
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return bytes(out)
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                out += self._read()

    def read_until_quiet(self, quiet, limit=5.0):
        """Reads until nothing came for `quiet` seconds (or `limit` passed)."""
        end = time.monotonic() + limit
        out = bytearray()
        while time.monotonic() < end:
            r, _, _ = select.select([self.fd], [], [], quiet)
            if not r:
                break
            out += self._read()
        return bytes(out)

    def read_burst(self, quiet, limit=5.0):
        """Reads until nothing came for `quiet` seconds; returns the bytes and the
        time.perf_counter() at which the last of them arrived (None if none did)."""
        end = time.monotonic() + limit
        out, last = bytearray(), None
        while time.monotonic() < end:
            r, _, _ = select.select([self.fd], [], [], quiet)
            if not r:
                break
            chunk = self._read()
            if not chunk:
                break
            last = time.perf_counter()
            out += chunk
        return bytes(out), last

    def wait_for(self, text, timeout=5.0):
        """Reads until the output since the call holds text (bytes); returns what
        came, or raises TimeoutError when it did not show within the time."""
        end = time.monotonic() + timeout
        out = bytearray()
        while text not in out:
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"{text.decode(errors='replace')!r} did not show in {timeout} s")
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                chunk = self._read()
                if not chunk:
                    raise TimeoutError(f"the program ended before {text.decode(errors='replace')!r} showed")
                out += chunk
        return bytes(out)

    def first_byte_after(self, data, timeout=1.0):
        """Writes data; returns seconds until the first byte of the answer (None on time-out)."""
        t0 = time.perf_counter()
        os.write(self.fd, data)
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return None
        t1 = time.perf_counter()
        self.last_chunk = self._read()
        return t1 - t0

    def start(self, before=(), settle=0.0):
        """Waits for the first screen, types the keys of before one by one (each
        answered), then reads on for settle seconds."""
        self.read_until_quiet(0.5, limit=5)
        for k in before:
            self.first_byte_after(k)
            self.read_until_quiet(0.3)
        self.read_for(settle)

    def _read(self):
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return b""
        self.received += len(chunk)
        return chunk

    def close(self):
        try:
            os.kill(self.pid, 15)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)


def default_program():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "build", "velkora")


def cpu_ns(pid):
    """CPU time of the process so far in nanoseconds (/proc/PID/schedstat; finer
    than the clock ticks of /proc/PID/stat)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def proc_status(pid, field):
    """The number after FIELD: in /proc/PID/status (VmHWM, voluntary_ctxt_switches …)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/PID/status")
