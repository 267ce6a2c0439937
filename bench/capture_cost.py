#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the strobe-response capture costs per sample beyond the register reads
it makes, from bench_capture (bench/capture_bench.cpp). Goal: within 5 %, in
instructions.

    bench/capture_cost.py [--processes P] [--repetitions N] [--min-time S] [--no-callgrind] BENCH_CAPTURE

Time: BM_Capture and BM_RawReads (the same 1 404 reads through the same port
interface, with nothing else) are repeated N times each (default 40, of
--min-time seconds, default 0.005), interleaved at random so that both see the
same load, in each of P runs of the benchmark (default 7); a run's figure is
the median repetition of each, in CPU time (a repetition that waited for the
processor on a busy machine does not count that wait), and the statistic is
the median of the P runs' figures: one process can be a few per cent off in
either direction for the whole of its run (where its code and data landed),
which only more processes even out. Per port:
    time_pct.lpt1=   time_pct.lpt2=   (capture over raw reads − 1, in %)
and, on LPT3 (an adapter that is only a real adapter's interface), what the
capture adds per sample to the same reads made straight through that
interface (BM_AdapterReads), in ns:
    added_ns.interface=
Instructions (where valgrind is installed): one short run per port under
callgrind counts the instructions of one iteration of each loop, as the time
compares them: the capture's loop (its own instructions and SAVE_OSC's) over
the raw loop's (its own and its 1 404 reads, GET_LPT_SOST and GET_LPT_UPR):
    instr_pct.lpt1=   instr_pct.lpt2=
Instruction counts are the same on every run and under any load, which the
times are not (a few per cent either way between processes); they leave out
what happens in the kernel, of which these loops have nothing per sample.
Exit status 77 when the benchmark is not built or valgrind is missing (unless
--no-callgrind).
"""
import argparse
import collections
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files next to the scripts

PORTS = ("1", "2")
SAMPLES = 702  # the samples a capture takes (100 and 200 twice); each is a status and a control read


def one_run(binary, repetitions, min_time):
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}",
                          f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true"],
                         capture_output=True, text=True, check=True).stdout
    times = collections.defaultdict(list)
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            times[b.get("run_name", b["name"])].append(b["cpu_time"])
    result = {}
    for port in PORTS:
        capture, raw = times.get(f"BM_Capture/lpt:{port}"), times.get(f"BM_RawReads/lpt:{port}")
        if not capture or not raw:
            raise RuntimeError(f"no BM_Capture/BM_RawReads for lpt:{port}")
        result[port] = (statistics.median(capture) / statistics.median(raw) - 1) * 100
    capture, interface = times.get("BM_Capture/lpt:3"), times.get("BM_AdapterReads/lpt:3")
    if not capture or not interface:
        raise RuntimeError("no BM_Capture/BM_AdapterReads for lpt:3")
    added = (statistics.median(capture) - statistics.median(interface)) / SAMPLES
    return result, added


def time_pct(binary, processes, repetitions, min_time):
    runs = [one_run(binary, repetitions, min_time) for _ in range(max(1, processes))]
    pcts = {port: statistics.median(r[0][port] for r in runs) for port in PORTS}
    return pcts, statistics.median(r[1] for r in runs)


def callgrind_profile(path):
    """From a callgrind profile: the instructions of each function itself, and
    per (caller, callee) the calls and their inclusive instructions."""
    names, own = {}, collections.Counter()
    arcs = collections.defaultdict(lambda: [0, 0])

    def name(token):
        m = re.match(r"\((\d+)\)(?: (.*))?$", token)
        if not m:
            return token
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), token)

    caller = callee = pending = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                caller = name(line[3:])
            elif line.startswith("cfn="):
                callee = name(line[4:])
            elif line.startswith("calls="):
                pending = (caller, callee, int(line[6:].split()[0]))
            elif line[:1] and (line[0].isdigit() or line[0] in "+-*") and len(line.split()) > 1:
                cost = int(line.split()[1])
                if pending:  # the line after calls= is the call's inclusive cost
                    a, b, n = pending
                    arcs[(a, b)][0] += n
                    arcs[(a, b)][1] += cost
                    pending = None
                else:
                    own[caller] += cost
    return own, arcs


def calls(arcs, caller, callee):
    """Calls and inclusive instructions of callee from caller (names by prefix)."""
    n = i = 0
    for (a, b), (calls_, ins) in arcs.items():
        if caller in a and b.startswith(callee + "("):
            n, i = n + calls_, i + ins
    if n == 0:
        raise RuntimeError(f"callgrind saw no call of {callee} from {caller}")
    return n, i


def own(counts, function):
    return sum(c for f, c in counts.items() if function in f)


def instr_pct(binary, port):
    """One iteration of each benchmark's loop in instructions, as the time rows
    compare them: the capture's loop (its own instructions and SAVE_OSC) over
    the raw loop's (its own and the 1 404 reads)."""
    with tempfile.TemporaryDirectory(prefix="velkora-callgrind-") as d:
        out = os.path.join(d, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", binary,
                        f"--benchmark_filter=/lpt:{port}$", "--benchmark_min_time=0.01"],
                       capture_output=True, text=True, check=True)
        counts, arcs = callgrind_profile(out)
    captures, capture_ins = calls(arcs, "BM_Capture", "monitor::SAVE_OSC")
    status_reads, status_ins = calls(arcs, "BM_RawReads", "lpt::GET_LPT_SOST")
    _, control_ins = calls(arcs, "BM_RawReads", "lpt::GET_LPT_UPR")
    iterations = status_reads / SAMPLES
    capture = (capture_ins + own(counts, "BM_Capture")) / captures
    raw = (status_ins + control_ins + own(counts, "BM_RawReads")) / iterations
    return (capture / raw - 1) * 100


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--processes", type=int, default=7)
    ap.add_argument("--repetitions", type=int, default=40)
    ap.add_argument("--min-time", type=float, default=0.005)
    ap.add_argument("--no-callgrind", action="store_true", help="times only")
    ap.add_argument("binary")
    args = ap.parse_args()
    if not os.path.exists(args.binary):
        print("bench_capture not built (needs libbenchmark-dev)", file=sys.stderr)
        return 77
    if not args.no_callgrind and not shutil.which("valgrind"):
        print("valgrind not installed: the instructions cannot be counted", file=sys.stderr)
        return 77
    try:
        pcts, added = time_pct(args.binary, args.processes, args.repetitions, args.min_time)
        for port, pct in pcts.items():
            print(f"time_pct.lpt{port}={pct:.2f}", flush=True)
        print(f"added_ns.interface={added:.2f}", flush=True)
        if not args.no_callgrind:
            for port in PORTS:
                print(f"instr_pct.lpt{port}={instr_pct(args.binary, port):.2f}", flush=True)
    except (RuntimeError, subprocess.CalledProcessError) as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
