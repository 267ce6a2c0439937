#!/usr/bin/env python3
"""What the strobe-response capture costs per sample beyond the register reads
it makes, from bench_capture (bench/capture_bench.cpp). Goal: within 5 %.

    bench/capture_cost.py [--repetitions N] [--min-time S] [--no-callgrind] BENCH_CAPTURE

Time: BM_Capture and BM_RawReads (the same 1 404 reads through the same port
interface, with nothing else) are repeated N times each (default 30, of
--min-time seconds, default 0.02), interleaved at random so that both see the
same load; the statistic is the median repetition of each, per port:
    time_pct.lpt1=   time_pct.lpt2=   (capture over raw reads − 1, in %)
and, on LPT3 (an adapter that is only a real adapter's interface), what the
capture adds per sample to the same reads made straight through that
interface (BM_AdapterReads), in ns:
    added_ns.interface=
Instructions (where valgrind is installed): one short run per port under
callgrind counts the instructions of every call of the capture (SAVE_OSC) and of
the raw loop's reads (GET_LPT_SOST, GET_LPT_UPR called from BM_RawReads); the
capture's per sample over the reads' per sample:
    instr_pct.lpt1=   instr_pct.lpt2=
Instruction counts do not change with the load; they leave out what happens in
the kernel (a clock read that is a system call under valgrind counts as one
instruction), so they are a cross-check of the time, not a replacement for it.
Exit status 77 when the benchmark is not built.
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


def time_pct(binary, repetitions, min_time):
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}",
                          f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true"],
                         capture_output=True, text=True, check=True).stdout
    times = collections.defaultdict(list)
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            times[b.get("run_name", b["name"])].append(b["real_time"])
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


def callgrind_calls(path):
    """(caller, callee) → [calls, inclusive instructions] from a callgrind profile."""
    names, arcs = {}, collections.defaultdict(lambda: [0, 0])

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
            elif pending and line[:1] and (line[0].isdigit() or line[0] in "+-*"):
                a, b, n = pending
                arcs[(a, b)][0] += n
                arcs[(a, b)][1] += int(line.split()[1])
                pending = None
    return arcs


def per_call(arcs, caller, callee):
    calls = ins = 0
    for (a, b), (n, i) in arcs.items():
        if caller in a and b.startswith(callee + "("):
            calls, ins = calls + n, ins + i
    if calls == 0:
        raise RuntimeError(f"callgrind saw no call of {callee} from {caller}")
    return ins / calls


def instr_pct(binary, port):
    with tempfile.TemporaryDirectory(prefix="velkora-callgrind-") as d:
        out = os.path.join(d, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", binary,
                        f"--benchmark_filter=/lpt:{port}$", "--benchmark_min_time=0.01"],
                       capture_output=True, text=True, check=True)
        arcs = callgrind_calls(out)
    capture = per_call(arcs, "BM_Capture", "monitor::SAVE_OSC") / SAMPLES
    reads = per_call(arcs, "BM_RawReads", "lpt::GET_LPT_SOST") + per_call(arcs, "BM_RawReads", "lpt::GET_LPT_UPR")
    return (capture / reads - 1) * 100


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repetitions", type=int, default=30)
    ap.add_argument("--min-time", type=float, default=0.02)
    ap.add_argument("--no-callgrind", action="store_true")
    ap.add_argument("binary")
    args = ap.parse_args()
    if not os.path.exists(args.binary):
        print("bench_capture not built (needs libbenchmark-dev)", file=sys.stderr)
        return 77
    try:
        pcts, added = time_pct(args.binary, args.repetitions, args.min_time)
        for port, pct in pcts.items():
            print(f"time_pct.lpt{port}={pct:.2f}", flush=True)
        print(f"added_ns.interface={added:.2f}", flush=True)
        if not args.no_callgrind and shutil.which("valgrind"):
            for port in PORTS:
                print(f"instr_pct.lpt{port}={instr_pct(args.binary, port):.2f}", flush=True)
    except (RuntimeError, subprocess.CalledProcessError) as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
