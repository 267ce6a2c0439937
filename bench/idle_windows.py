#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Wake-ups per second and CPU of the program left alone in each of its
windows, measured over the same seconds.

    bench/idle_windows.py [--seconds S] [--live-seconds S] [--only NAME,...] [PROGRAM [ARGS...]]

One run of the program on a pseudo-terminal of 80×25 (its output is read all
the time, so it never waits to write) is driven from window to window: the
splash, the live main window (after the trace has filled its 46 columns, so
that every refresh is the steady-state one), the main window stopped ("Стоп"),
the pins window with the display stopped (no pattern),
the register editor, the oscilloscope, the message box (a capture whose file
cannot be written), the tracer, the printer control, the settings, the
information window, help, its index and the exit prompt. In each, once its
picture is complete and has stood for --quiet seconds, the voluntary context
switches (/proc/PID/status: every sleep that ends is one) and the CPU time
(/proc/PID/schedstat, nanoseconds) are read at the start and the end of S
seconds (default 5; --live-seconds, default 10, for the live main window).

Prints one line per window and quantity, KEY=VALUE:
    wakeups.WINDOW=<per second>   cpu.WINDOW=<% of one core>
The program runs in a temporary directory, with all four adapters named (no
real port is opened).
"""
import argparse
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache files next to the scripts

from ptyrun import SIM_ADAPTERS, PtyProgram, cpu_ns, default_program, proc_status

F1, F3, F4, F5, F10 = b"\x1bOP", b"\x1bOR", b"\x1bOS", b"\x1b[15~", b"\x1b[21~"
ESC, ENTER = b"\x1b", b"\r"
MAIN = b""  # back in the main window: its live trace keeps drawing, nothing to wait for
FILL_SECONDS = 11  # 46 columns, one every 4 ticks of 1/18.2 s: 10.1 s


def u(text):
    return text.encode()


# Each step: window name (None: pass through, nothing measured), keys, the text
# that shows the window is up, and a preparation in the working directory.
def break_capture_file(cwd):
    """The capture file is a directory from now on: the next capture cannot write it."""
    path = os.path.join(cwd, "demo-u.osc")
    if os.path.lexists(path):
        os.remove(path)
    os.mkdir(path)


STEPS = [
    ("splash", b"", u("VELKORA"), None),
    ("main_live", ENTER, u("Порт LPT1"), None),
    ("main_stopped", u("с"), u("Пуск"), None),
    ("pins_stopped", F5, u("Выводы разъема"), None),
    (None, ESC, MAIN, None),
    (None, ENTER, u("Стоп"), None),
    ("editor", F3, u("Редактируем порт"), None),
    (None, ESC, MAIN, None),
    ("oscilloscope", F4, u("Позиция маркера"), None),
    (None, F10, MAIN, None),
    ("message_box", F4, u("Ошибка записи"), break_capture_file),
    (None, ENTER, u("Позиция маркера"), None),
    (None, F10, MAIN, None),
    ("tracer", u("i"), u("Трассировщик"), None),
    (None, ESC, MAIN, None),
    ("printer_control", u("у"), u("Управление принтером"), None),
    (None, ESC, MAIN, None),
    ("settings", u("н"), u("Настройка"), None),
    (None, ESC, MAIN, None),
    ("information", u("и"), u("Адрес"), None),
    (None, ENTER, MAIN, None),
    ("help", F1, u("ледующий"), None),
    ("help_index", u("и"), u("HELP INDEX"), None),
    (None, ESC, MAIN, None),  # Esc in the index leaves help
    ("exit_prompt", u("в"), u("Выйти в DOS"), None),
    (None, ESC, MAIN, None),
]


def measure(p, seconds):
    n0, c0, t0 = proc_status(p.pid, "voluntary_ctxt_switches"), cpu_ns(p.pid), time.monotonic()
    p.read_for(seconds)
    n1, c1, t1 = proc_status(p.pid, "voluntary_ctxt_switches"), cpu_ns(p.pid), time.monotonic()
    return (n1 - n0) / (t1 - t0), 100 * (c1 - c0) / 1e9 / (t1 - t0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=5)
    ap.add_argument("--live-seconds", type=float, default=10)
    ap.add_argument("--quiet", type=float, default=1.0, help="seconds a window stands before it is measured")
    ap.add_argument("--only", default="", help="comma-separated windows to measure (all are passed through)")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = (args.program or [default_program()]) + SIM_ADAPTERS
    argv[0] = os.path.abspath(argv[0])
    only = set(filter(None, args.only.split(",")))

    with tempfile.TemporaryDirectory(prefix="velkora-idle-") as cwd:
        os.chdir(cwd)
        p = PtyProgram(argv)
        try:
            for window, keys, shown, prepare in STEPS:
                if prepare:
                    prepare(cwd)
                if keys:
                    os.write(p.fd, keys)
                p.wait_for(shown)
                if window is None or (only and window not in only):
                    p.read_for(0.5)
                    continue
                live = window == "main_live"
                p.read_for(FILL_SECONDS if live else args.quiet)
                rate, cpu = measure(p, args.live_seconds if live else args.seconds)
                print(f"wakeups.{window}={rate:.2f}")
                print(f"cpu.{window}={cpu:.3f}", flush=True)
        except TimeoutError as e:
            print(f"idle_windows: {e}", file=sys.stderr)
            return 1
        finally:
            p.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
