#!/usr/bin/env python3
"""Wake-ups per second of the idle program: how often it leaves its sleep while
nothing happens. Goal: at most 5 on the main window at the default refresh.

    bench/idle_wakeups.py [--seconds S] [--settle S] [--before KEYS] [-v] [PROGRAM [ARGS...]]

The program runs on a pseudo-terminal of 80×25 (its output is read all the
time, so it never waits to write). After start-up, the keys of --before (default
Enter, past the splash) and --settle seconds (default 12: the live trace fills
its 46 columns first), its voluntary context switches (/proc/PID/status) are
counted over S seconds (default 10). Every sleep that ends is one switch. Prints
the wake-ups per second alone on a line; -v adds what was measured on stderr.
"""
import argparse
import sys
import time

sys.dont_write_bytecode = True  # no cache files next to the scripts

from key_latency import parse_keys
from ptyrun import PtyProgram, default_program, proc_status



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--settle", type=float, default=12)
    ap.add_argument("--before", default="\\r", help="keys written once after start-up ('' for none)")
    ap.add_argument("-v", "--verbose", action="store_true")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = args.program or [default_program()]

    p = PtyProgram(argv)
    try:
        p.start(parse_keys(args.before) if args.before else [], args.settle)
        n0, t0 = proc_status(p.pid, "voluntary_ctxt_switches"), time.monotonic()
        p.read_for(args.seconds)
        n1, t1 = proc_status(p.pid, "voluntary_ctxt_switches"), time.monotonic()
    finally:
        p.close()
    rate = (n1 - n0) / (t1 - t0)
    if args.verbose:
        print(f"{argv[0].split('/')[-1]}: {n1 - n0} wake-ups in {t1 - t0:.1f} s", file=sys.stderr)
    print(f"{rate:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
