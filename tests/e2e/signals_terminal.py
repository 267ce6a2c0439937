#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every way a signal can end the program, on a pseudo-terminal of its own with
a claimed port (the parport stand-in, preloaded): the ending signals, the crash
signals and SIGPIPE from a --prn FIFO whose reader has gone. After each, the
terminal's modes are those it had before, the screen and the mouse reports
are switched back, and the stand-in's log shows the port released.

    signals_terminal.py VELKORA PARPORT_FAKE

Prints one line per check ("ok: ..." or "FAIL: ..."); exits 1 if any failed.
"""
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_program  # noqa: E402
from pty_program import Program, check  # noqa: E402

def started(velkora, fake, workdir, log, extra=()):
    """The program on LPT1 = the stand-in's /dev/parport0, past its splash."""
    env = {
        "LD_PRELOAD": fake,
        "ASAN_OPTIONS": "verify_asan_link_order=0",
        "FAKE_PARPORT_DEVICE": "/dev/parport0",
        "FAKE_PARPORT_LOG": log,
    }
    argv = [velkora, "--lpt1=ppdev:/dev/parport0", "--lpt2=absent", "--lpt3=absent", "--lpt4=absent", *extra]
    p = Program(argv, workdir, env)
    if not p.wait_for_text("монитор порта LPT"):
        check(False, "the splash came")
    p.read_until_quiet(0.2, 2.0)
    p.send(b"\r")
    if not p.wait_for_text("Порт LPT1"):
        check(False, "the main window came")
    p.read_until_quiet(0.2, 2.0)
    return p


def released(log):
    with open(log) as f:
        lines = [line.split()[0] for line in f if line.strip()]
    return "PPRELEASE" in lines and lines[-1] == "close" and lines.index("PPCLAIM") < lines.index("PPRELEASE")


def screen_back(p):
    """The last switch of the alternate screen and of the mouse reports turned them off."""
    out = p.output
    return out.rfind(b"\x1b[?1049l") > out.rfind(b"\x1b[?1049h") and out.rfind(b"\x1b[?1000l") > out.rfind(b"\x1b[?1000h")


def ended_by(velkora, fake, workdir, sig):
    name = signal.Signals(sig).name if sig < signal.SIGRTMIN else f"SIGRTMIN+{sig - signal.SIGRTMIN}"
    log = os.path.join(workdir, f"requests-{sig}")
    p = started(velkora, fake, workdir, log)
    try:
        os.kill(p.pid, sig)
        if p.wait_exit(5.0, read=True) is None:
            check(False, f"{name} ends the program")
            return
        check(os.WIFSIGNALED(p.status) and os.WTERMSIG(p.status) == sig,
              f"{name}: the parent sees the program ended by {name} (status {p.status:#x})")
        check(p.modes_restored(), f"{name}: the terminal's modes are back")
        check(screen_back(p), f"{name}: the alternate screen and the mouse reports are off")
        check(released(log), f"{name}: the port released and closed")
    finally:
        p.close()


def broken_pipe(velkora, fake, workdir):
    """The printer control writes to a FIFO whose reader has gone: a printer
    error on the screen, and the program goes on and ends normally."""
    fifo = os.path.join(workdir, "printer.fifo")
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    log = os.path.join(workdir, "requests-pipe")
    p = started(velkora, fake, workdir, log, [f"--prn={fifo}"])
    try:
        p.send("у".encode())  # the printer control
        check(p.wait_for_text("Управление принтером"), "SIGPIPE: the printer control opened")
        p.read_until_quiet(0.2, 2.0)
        os.close(reader)
        p.send(b"\r")  # item 1 to the printer
        check(p.wait_for_text("Ошибка принтера"), "SIGPIPE: a write to the FIFO without a reader is a printer error")
        check(p.status is None and p.wait_exit(0.2, read=True) is None, "SIGPIPE: the program is still running")
        for _ in range(3):  # the message, the printer control, the main window
            p.send(b"\x1b")
            p.read_until_quiet(0.3, 2.0)
        p.send("д".encode())  # the exit prompt's Да, if it asks
        took = p.wait_exit(5.0, read=True)
        check(took is not None and p.shell_status() == 0, "SIGPIPE: Esc still ends the program with status 0")
        if took is not None:
            check(p.modes_restored(), "SIGPIPE: the terminal's modes are back")
            check(released(log), "SIGPIPE: the port released and closed")
    finally:
        p.close()


def main():
    velkora, fake = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as workdir:
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM, signal.SIGUSR1,
                    signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN + 2):
            ended_by(velkora, fake, workdir, sig)
        for sig in (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGQUIT):
            ended_by(velkora, fake, workdir, sig)
        broken_pipe(velkora, fake, workdir)
    return 1 if pty_program.failures else 0


if __name__ == "__main__":
    sys.exit(main())
