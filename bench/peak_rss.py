#!/usr/bin/env python3
"""Peak resident memory of the program over a session that opens its largest
windows, beside the terminal host and the machine alone showing one frame
(bench/screen_floor.cpp) in the same harness. Goal: at most 8 MiB.

    bench/peak_rss.py [--keys LIST] [--floor FLOOR] [PROGRAM [ARGS...]]

The program runs on a pseudo-terminal of 80×25. After the splash (Enter) and
the live trace, each key of --keys is typed and answered in turn (default: F1
help and Esc; F4 the oscilloscope, F9 a new capture, F10 back; F3 the register
editor and Esc); then the high-water mark of its resident set
(VmHWM in /proc/PID/status) is read while it still runs. The floor's is read
once its frame has come. Prints KEY=VALUE lines: mib= (the program's),
floor_mib= and ratio= (with --floor). The program runs in a temporary directory,
which takes the capture files of F4, with all four adapters named.
"""
import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files next to the scripts

from key_latency import parse_keys
from ptyrun import SIM_ADAPTERS, PtyProgram, default_program, proc_status

KEYS = "\\r,\\x1bOP,\\x1b,\\x1bOS,\\x1b[20~,\\x1b[21~,\\x1bOR,\\x1b"



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--keys", default=KEYS)
    ap.add_argument("--settle", type=float, default=2.0, help="seconds of live trace before the keys")
    ap.add_argument("--floor", default="", help="the host alone showing one frame (build-bench/screen_floor)")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = (args.program or [default_program()]) + SIM_ADAPTERS
    keys = parse_keys(args.keys)
    argv[0] = os.path.abspath(argv[0])
    floor_kib = None
    if args.floor and os.path.exists(args.floor):
        p = PtyProgram([os.path.abspath(args.floor)])
        try:
            p.read_until_quiet(0.3)
            floor_kib = proc_status(p.pid, "VmHWM")
        finally:
            p.close()
    with tempfile.TemporaryDirectory(prefix="velkora-rss-") as cwd:
        os.chdir(cwd)
        p = PtyProgram(argv)
        try:
            p.start(keys[:1], args.settle)
            for k in keys[1:]:
                p.first_byte_after(k)
                p.read_until_quiet(0.2)
            kib = proc_status(p.pid, "VmHWM")
        finally:
            p.close()
    print(f"mib={kib / 1024:.2f}")
    if floor_kib is not None:
        print(f"floor_mib={floor_kib / 1024:.2f}")
        print(f"ratio={kib / floor_kib:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
