#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Peak resident memory of the program over a session that opens its largest
windows, beside references that show one frame in the same harness: the
anchor, a trivial ncurses program (bench/ncurses_anchor.cpp), and the floor,
the terminal host and the machine alone (bench/screen_floor.cpp). Goals: at
most 8 MiB, at most 1.3 times the anchor's.

    bench/peak_rss.py [--keys LIST] [--anchor ANCHOR] [--floor FLOOR] [PROGRAM [ARGS...]]

The program runs on a pseudo-terminal of 80×25. After the splash (Enter) and
the live trace, each key of --keys is typed and answered in turn (default: F1
help and Esc; F4 the oscilloscope, F9 a new capture, F10 back; F3 the register
editor and Esc); then the high-water mark of its resident set
(VmHWM in /proc/PID/status) is read while it still runs. The floor's is read
once its frame has come, and so is the anchor's. Prints KEY=VALUE lines: mib=
(the program's), anchor_mib= and ratio= (over the anchor's, with --anchor),
floor_mib= and floor_ratio= (with --floor). The program runs in a temporary directory,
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



def frame_peak_kib(program):
    """The high-water mark of a program's resident set once its one frame has come."""
    p = PtyProgram([program])
    try:
        p.read_until_quiet(0.3)
        return proc_status(p.pid, "VmHWM")
    finally:
        p.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--keys", default=KEYS)
    ap.add_argument("--settle", type=float, default=2.0, help="seconds of live trace before the keys")
    ap.add_argument("--anchor", default="", help="a trivial ncurses program (build-bench/ncurses_anchor)")
    ap.add_argument("--floor", default="", help="the host alone showing one frame (build-bench/screen_floor)")
    ap.add_argument("program", nargs="*")
    args = ap.parse_args()
    argv = (args.program or [default_program()]) + SIM_ADAPTERS
    keys = parse_keys(args.keys)
    argv[0] = os.path.abspath(argv[0])
    references = {}
    for name, path in (("anchor", args.anchor), ("floor", args.floor)):
        if path and os.path.exists(path):
            references[name] = frame_peak_kib(os.path.abspath(path))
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
    for name, ref_kib in references.items():
        print(f"{name}_mib={ref_kib / 1024:.2f}")
        print(f"{'ratio' if name == 'anchor' else name + '_ratio'}={kib / ref_kib:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
