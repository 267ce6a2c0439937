#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The printer service's own cost per byte on a real port, beyond the port
accesses, from bench_printer (bench/printer_service_bench.cpp). Goal: under 10 µs.

    bench/printer_cost.py [--repetitions N] [--min-time S] BENCH_PRINTER

BM_PrinterService (one character through the service on a stand-in real port
whose printer is always ready) and BM_PortAccesses (the same six register
accesses made directly) are repeated N times each (default 30, of --min-time
seconds, default 0.02), interleaved at random so that both see the same load;
the statistic is the median repetition of each:
    overhead_us_per_byte=   the service's time less the accesses' time
    service_us_per_byte=    the service's time
The overhead includes the handshake's two 1 µs waits (data set-up, strobe).
Exit status 77 when the benchmark is not built.
"""
import argparse
import collections
import json
import os
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache files next to the scripts


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--repetitions", type=int, default=30)
    ap.add_argument("--min-time", type=float, default=0.02)
    ap.add_argument("binary")
    args = ap.parse_args()
    if not os.path.exists(args.binary):
        print(f"{args.binary} is not built (needs libbenchmark-dev)", file=sys.stderr)
        return 77
    out = subprocess.run([args.binary, "--benchmark_format=json", f"--benchmark_min_time={args.min_time}",
                          f"--benchmark_repetitions={args.repetitions}",
                          "--benchmark_enable_random_interleaving=true"],
                         capture_output=True, text=True, check=True).stdout
    times = collections.defaultdict(list)  # ns per byte, per benchmark
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            if b.get("error_occurred"):
                print(b.get("error_message", "the benchmark failed"), file=sys.stderr)
                return 1
            times[b.get("run_name", b["name"])].append(b["real_time"])
    service, accesses = times.get("BM_PrinterService"), times.get("BM_PortAccesses")
    if not service or not accesses:
        print("no BM_PrinterService/BM_PortAccesses in the output", file=sys.stderr)
        return 1
    s, a = statistics.median(service), statistics.median(accesses)
    print(f"overhead_us_per_byte={(s - a) / 1000:.3f}")
    print(f"service_us_per_byte={s / 1000:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
