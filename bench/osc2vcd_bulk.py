#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""osc2vcd on many captures: writes N capture pairs (default 1000; random
samples with a period file each) into a temporary directory, then converts
every pair to a value change dump with one osc2vcd run each, one after the
other. Prints the total seconds as seconds=; -v adds the time per pair and
the bytes written on stderr.

    bench/osc2vcd_bulk.py [--pairs N] [--csv] [-v] [OSC2VCD]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time


def default_osc2vcd():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "build", "osc2vcd")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pairs", type=int, default=1000)
    ap.add_argument("--csv", action="store_true", help="convert to CSV instead")
    ap.add_argument("-v", "--verbose", action="store_true")
    ap.add_argument("osc2vcd", nargs="?", default=default_osc2vcd())
    args = ap.parse_args()
    rng = random.Random(1)
    top = tempfile.mkdtemp(prefix="velkora-osc2vcd-bench-")
    try:
        dirs = []
        for i in range(args.pairs):
            d = os.path.join(top, f"{i:04d}")
            os.mkdir(d)
            status, control = bytearray(), bytearray()
            s, u = 0xDF, 0x0C
            for _ in range(700):
                if rng.random() < 0.05:
                    s = rng.randrange(256)
                if rng.random() < 0.01:
                    u ^= 1 << rng.randrange(8)
                status.append(s)
                control.append(u)
            with open(os.path.join(d, "demo-u.osc"), "wb") as f:
                f.write(control)
            with open(os.path.join(d, "demo-s.osc"), "wb") as f:
                f.write(status)
            with open(os.path.join(d, "demo.osc.txt"), "w") as f:
                f.write(f"port=LPT1\nadapter=sim-printer\nduration_ns={1400000 + i}\n")
            dirs.append(d)
        extra = ["--csv"] if args.csv else []
        written = 0
        t0 = time.perf_counter()
        for d in dirs:
            out = os.path.join(d, "out")
            subprocess.run([args.osc2vcd, *extra, "-o", out, d], check=True)
            written += os.path.getsize(out)
        elapsed = time.perf_counter() - t0
    finally:
        shutil.rmtree(top, ignore_errors=True)
    if args.verbose:
        print(f"{args.pairs} pairs in {elapsed:.2f} s: {elapsed / args.pairs * 1000:.2f} ms per pair, "
              f"{written / args.pairs:.0f} bytes per dump", file=sys.stderr)
    print(f"seconds={elapsed:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
