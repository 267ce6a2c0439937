#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program on a terminal that takes no output (a stalled link): signals, the
normal way out and the keys that end it (Esc, the exit prompt's answer) must
still end it at once, and output stopped while it was stopped is started again
when it continues.

    stalled_terminal.py VELKORA KEYECHO

Each program runs on a pseudo-terminal of its own in a fresh temporary directory.
Prints one line per check ("ok: ..." or "FAIL: ..."); exits 1 if any failed.
"""
import os
import select
import signal
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_program  # noqa: E402
from pty_program import Program, check, set_size  # noqa: E402

# The program gives up on a terminal that takes nothing after 0.5 s; the rest is
# room for a machine with every core busy. A program that waits for the
# terminal never ends at all.
ENDS_WITHIN = 3.0


def blocked_writing(p):
    """A thread of the program sits in a write to its terminal (fd 1)."""
    try:
        tasks = os.listdir(f"/proc/{p.pid}/task")
    except OSError:
        return False
    for task in tasks:
        try:
            with open(f"/proc/{p.pid}/task/{task}/syscall") as f:
                fields = f.read().split()
        except OSError:
            continue
        # write is 1 on x86-64, 64 on arm64 and riscv64, 4 on i386 and arm
        if len(fields) > 1 and fields[0] in ("1", "64", "4") and int(fields[1], 16) == 1:
            return True
    return False


def seconds(took):
    return "never" if took is None else f"{took:.2f} s"


def backlog(p):
    """Makes the program redraw its whole screen again and again while nobody
    reads, until it is stuck in a write; False if that never happens."""
    for i in range(400):
        set_size(p.master, 25 + (i & 1), 80)  # every change is a full redraw
        time.sleep(0.01)
        if blocked_writing(p):
            time.sleep(0.05)
            if blocked_writing(p):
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
        took = p.wait_exit(ENDS_WITHIN)
        check(took is not None, f"SIG{name} ends the program although its output is stuck ({seconds(took)})")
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
        took = p.wait_exit(ENDS_WITHIN)
        check(took is not None, f"q ends keyecho although the terminal takes no output ({seconds(took)})")
        if took is not None:
            check(p.shell_status() == 0, f"the normal way out keeps status 0 (got {p.shell_status()})")
    finally:
        termios.tcflow(p.slave, termios.TCOON)
        p.close()


def keys_on_stopped_output(argv, workdir, how, keys, what):
    """Output stopped (flow control) or backed up (nobody reads): the keys that
    end the program are still read, and it ends soon after the last one."""
    p = Program(argv, workdir)
    try:
        p.read_until_quiet()
        p.send(b"\r")  # past the splash
        p.read_until_quiet()
        if how == "stopped":
            termios.tcflow(p.slave, termios.TCOOFF)
        elif not backlog(p):
            check(False, f"{what}: the output never backed up")
            return
        for k in keys:
            p.send(k)
        took = p.wait_exit(ENDS_WITHIN)
        check(took is not None, f"{what} ends the program although its output is {how} ({seconds(took)})")
        if took is not None:
            check(p.shell_status() == 0, f"{what}: status {p.shell_status()}, wanted 0")
    finally:
        termios.tcflow(p.slave, termios.TCOON)
        p.close()


def keys_on_output_stopped_from_start(argv, workdir):
    """Output stopped before the program starts: it sets up the screen all the
    same, reads the keys, and Esc in the main window ends it with status 0."""
    p = Program(argv, workdir, stopped=True)
    try:
        time.sleep(0.5)
        for k in (b"\r", b"\x1b"):  # past the splash, then out
            p.send(k)
            time.sleep(0.3)
        took = p.wait_exit(ENDS_WITHIN)
        ok = took is not None and p.shell_status() == 0
        check(ok, f"Esc ends the program with status 0 although its output was stopped from the start "
                  f"({seconds(took)}, status {p.shell_status() if took is not None else '-'})")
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
        for how in ("stopped", "backed up"):
            keys_on_stopped_output([velkora], workdir, how, [b"\x1b"], "Esc in the main window")
            keys_on_stopped_output([velkora], workdir, how, ["в".encode(), b"\r"], "the exit prompt's Да")
        keys_on_output_stopped_from_start([velkora], workdir)
        exit_on_stopped_output([keyecho], workdir)
        output_restarted_on_continue([keyecho], workdir)
    return 1 if pty_program.failures else 0


if __name__ == "__main__":
    sys.exit(main())
