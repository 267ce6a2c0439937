#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""One pin command from exec to exit against /bin/true, side by side:
`velkora --get` and `velkora --set=D0=1,nINIT=0` on the simulated ports (all
four adapters named, so nothing is detected), each started N times (default
300) interleaved with /bin/true, timed from the spawn to the end of the
wait. Prints the medians in ms (ms.get=, ms.set=, ms.true=) and the ratios of
the medians (ratio.get=, ratio.set=).

    bench/pin_commands_cost.py [--runs N] [VELKORA]
"""
import argparse
import os
import statistics
import sys
import time

SIM = ["--lpt1=sim-printer", "--lpt2=sim-loopback", "--lpt3=absent", "--lpt4=absent"]


def timed(argv):
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        _, status = os.waitpid(pid, 0)
        took = time.perf_counter_ns() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)}: exit status {os.waitstatus_to_exitcode(status)}")
    return took / 1e6


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=300)
    ap.add_argument("velkora", nargs="?", default=os.path.join(here, "..", "build", "velkora"))
    args = ap.parse_args()
    true = "/bin/true" if os.path.exists("/bin/true") else "/usr/bin/true"
    commands = {
        "true": [true],
        "get": [args.velkora] + SIM + ["--get"],
        "set": [args.velkora] + SIM + ["--set=D0=1,nINIT=0"],
    }
    times = {k: [] for k in commands}
    for _ in range(args.runs):
        for k, argv in commands.items():
            times[k].append(timed(argv))
    med = {k: statistics.median(v) for k, v in times.items()}
    for k in commands:
        print(f"ms.{k}={med[k]:.4f}")
    print(f"ratio.get={med['get'] / med['true']:.3f}")
    print(f"ratio.set={med['set'] / med['true']:.3f}")


if __name__ == "__main__":
    main()
