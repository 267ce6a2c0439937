#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What velkora --record costs.

CPU at 1 kHz and 10 kHz on the simulated printer against the floor (a loop that
sleeps on the same absolute schedule and does nothing), the two started side
by side in each of five rounds; the CPU time of each is its own (user + system,
from wait4). Prints cpu_ratio.1k= and cpu_ratio.10k= (median of the rounds'
ratios), and from `record_cost max` added_ns.max= (ns per sample beyond a bare
loop of the three register reads through the adapter's interface, at
--rate=max, median of interleaved repetitions). Then the import of an hour at
1 kHz with a change every 10 ms (written by `record_cost hour` with the
recorder's dump writer) into sigrok-cli with default options:
import_s.hour= (seconds, best of three) and samples.hour= (the rows it gave).

usage: record_cost.py BUILD_DIR
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIM = ["--lpt1=sim-printer", "--lpt2=absent", "--lpt3=absent", "--lpt4=absent"]
SECONDS = 4
ROUNDS = 5


def cpu_of(proc):
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    velkora = os.path.join(build, "velkora")
    cost = os.path.join(build, "record_cost")
    for program in (velkora, cost):
        if not os.access(program, os.X_OK):
            print(f"record_cost: {program} is not built", file=sys.stderr)
            return 77
    env = dict(os.environ, VELKORA_DEVICE_ROOT=tempfile.mkdtemp())
    for hz, key in ((1000, "1k"), (10000, "10k")):
        ratios = []
        for _ in range(ROUNDS):
            with tempfile.TemporaryDirectory() as work:
                rec = subprocess.Popen([velkora, *SIM, "--record=r.vcd", f"--rate={hz}", f"--duration={SECONDS}s"],
                                       cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                floor = subprocess.Popen([cost, "floor", str(hz), str(SECONDS)], cwd=work)
                rec_cpu, floor_cpu = cpu_of(rec), cpu_of(floor)
                if rec.returncode != 0 or floor.returncode != 0:
                    print(f"record_cost: a run at {hz} Hz failed", file=sys.stderr)
                    return 1
                ratios.append(rec_cpu / max(floor_cpu, 1e-6))
        print(f"cpu_ratio.{key}={statistics.median(ratios):.3f}")
        print(f"  {hz} Hz ratios: {', '.join(f'{r:.2f}' for r in ratios)}", file=sys.stderr)
    out = subprocess.run([cost, "max"], env=env, capture_output=True, text=True)
    if out.returncode != 0:
        print(out.stderr.strip().splitlines()[-1] if out.stderr.strip() else "record_cost max failed", file=sys.stderr)
        return 1
    for line in out.stdout.splitlines():
        key, _, value = line.partition("=")
        print(f"{key}.max={value}" if key == "added_ns" else f"  {line}", file=sys.stdout if key == "added_ns" else sys.stderr)
    return import_hour(cost)


def import_hour(cost):
    if shutil.which("sigrok-cli") is None:
        print("record_cost: sigrok-cli is not installed: the import is left out", file=sys.stderr)
        return 0
    with tempfile.TemporaryDirectory() as work:
        vcd = os.path.join(work, "hour.vcd")
        if subprocess.run([cost, "hour", vcd]).returncode != 0:
            print("record_cost: the hour's file could not be written", file=sys.stderr)
            return 1
        times, rows = [], 0
        for _ in range(3):
            start = time.monotonic()
            out = subprocess.run(["sigrok-cli", "-I", "vcd", "-i", vcd, "-O", "csv:header=false", "-C", "D0"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            times.append(time.monotonic() - start)
            if out.returncode != 0:
                print("record_cost: sigrok-cli could not import the hour's file", file=sys.stderr)
                return 1
            rows = out.stdout.count(b"\n")
        print(f"import_s.hour={min(times):.2f}")
        print(f"samples.hour={rows}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
