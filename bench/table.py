#!/usr/bin/env python3
"""Runs every benchmark under bench/ a few times and prints one table: metric,
goal, min, median and max over the runs, and whether the goal is met.

    bench/table.py [--build DIR] [--runs N] [--only NAME,...]

DIR holds the programs (default build-bench, as `make bench` builds it in
Release). Each benchmark runs N times (default 3, at least 3), one after the
other, so that they do not disturb each other. A benchmark that cannot run
(tmux or Google Benchmark missing, a failure) gets a row that says why.
Exit status 1 if a goal is missed or a benchmark failed.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files next to the scripts

HERE = os.path.dirname(os.path.abspath(__file__))
TICKS_PER_SECOND = 1193182 / 65536
TICKS_PER_REFRESH = 4  # the default refresh period ZD = 3: a refresh when more than 3 ticks passed


class Failed(Exception):
    pass


def run(cmd, timeout=300):
    # In a directory of its own: the program writes capture files where it runs.
    # Ports are looked for in an empty tree there: no benchmark drives a port of this machine.
    with tempfile.TemporaryDirectory(prefix="velkora-bench-") as cwd:
        env = dict(os.environ, VELKORA_DEVICE_ROOT=os.path.join(cwd, "no-devices"))
        os.mkdir(env["VELKORA_DEVICE_ROOT"])
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, cwd=cwd, env=env)
    if p.returncode != 0:
        last = (p.stderr.strip() or p.stdout.strip()).splitlines()[-1:] or [f"exit status {p.returncode}"]
        raise Failed(last[0])
    return p.stdout


def number_line(out):
    """The last line of the output that is a number alone."""
    for line in reversed(out.splitlines()):
        try:
            return float(line.strip())
        except ValueError:
            continue
    raise Failed("no number in the output")


def search(pattern, out):
    m = re.search(pattern, out)
    if not m:
        raise Failed(f"unexpected output: {out.strip().splitlines()[-1:] or ['(none)']}")
    return m


def script(name):
    return os.path.join(HERE, name)


# ---- the measurements: each returns one value (or a dict of row → value) per run ----

def idle_cpu(build):
    out = run(["bash", script("idle_cpu.sh"), "-k", "Enter", os.path.join(build, "velkora")])
    m = re.search(r"([\d.]+) % by schedstat", out)  # nanoseconds of CPU: finer than clock ticks
    return float(m.group(1)) if m else float(search(r"CPU ([\d.]+) % of one core", out).group(1))


def wakeups(build):
    return number_line(run([sys.executable, script("idle_wakeups.py"), os.path.join(build, "velkora")]))


def key_latency(build):
    out = run([sys.executable, script("key_latency.py"), "--before", "\\r", "--settle", "9",
               os.path.join(build, "velkora")])
    return float(search(r"p99 ([\d.]+) ms", out).group(1))


def refresh_bytes(build):
    out = run([sys.executable, script("refresh_bytes.py"), "--before", "\\r", "--settle", "9",
               os.path.join(build, "velkora")])
    m = search(r"steady state ([\d.]+) s, \d+ ticks: (\d+) bytes", out)
    refreshes = float(m.group(1)) * TICKS_PER_SECOND / TICKS_PER_REFRESH
    return int(m.group(2)) / refreshes


def startup(build):
    return number_line(run([sys.executable, script("startup_frame.py"), os.path.join(build, "velkora")]))


def peak_rss(build):
    return number_line(run([sys.executable, script("peak_rss.py"), os.path.join(build, "velkora")]))


def capture_cost(build):
    """Capture against the raw reads, per port, from one benchmark run: the
    fastest repetition of the capture over the fastest of the raw reads."""
    binary = os.path.join(build, "bench_capture")
    if not os.path.exists(binary):
        raise Failed("bench_capture not built (needs libbenchmark-dev)")
    # Ten short repetitions of each, interleaved so that both see the same load
    # on the machine; the fastest of each counts, since other work only adds time.
    out = run([binary, "--benchmark_format=json", "--benchmark_min_time=0.05", "--benchmark_repetitions=10",
               "--benchmark_enable_random_interleaving=true"])
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            name = b.get("run_name", b["name"])
            times[name] = min(times.get(name, b["real_time"]), b["real_time"])
    result = {}
    for port, what in (("1", "LPT1 printer"), ("2", "LPT2 loopback")):
        capture, raw = times.get(f"BM_Capture/lpt:{port}"), times.get(f"BM_RawReads/lpt:{port}")
        if capture is None or raw is None:
            raise Failed(f"no BM_Capture/BM_RawReads for lpt:{port}")
        result[what] = (capture / raw - 1) * 100
    return result


def osc2vcd_bulk(build):
    return number_line(run([sys.executable, script("osc2vcd_bulk.py"), os.path.join(build, "osc2vcd")]))


# name, metric, unit, goal text, test of a value (None: no goal), measurement
BENCHMARKS = [
    ("idle_cpu", "idle CPU, main window", "% of a core", "<= 0.5", lambda v: v <= 0.5, idle_cpu),
    ("wakeups", "wake-ups per second, idle", "1/s", "<= 5", lambda v: v <= 5, wakeups),
    ("key_latency", "key-to-screen latency p99", "ms", "<= 10", lambda v: v <= 10, key_latency),
    ("refresh_bytes", "bytes per steady-state refresh", "bytes", "< 64", lambda v: v < 64, refresh_bytes),
    ("startup", "start-up to first full frame", "ms", "<= 50", lambda v: v <= 50, startup),
    ("peak_rss", "peak RSS", "MiB", "<= 8", lambda v: v <= 8, peak_rss),
    ("capture_cost", "capture cost per sample vs raw reads", "%", "<= 5", lambda v: v <= 5, capture_cost),
    ("osc2vcd", "osc2vcd on 1 000 capture pairs", "s", "none", None, osc2vcd_bulk),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--only", default="", help="comma-separated benchmark names")
    args = ap.parse_args()
    runs = max(3, args.runs)
    build = os.path.abspath(args.build)
    only = set(filter(None, args.only.split(",")))

    rows, bad = [], False
    for name, metric, unit, goal, meets, measure in BENCHMARKS:
        if only and name not in only:
            continue
        values, error = {}, None
        for i in range(runs):
            print(f"bench: {name} run {i + 1} of {runs}", file=sys.stderr, flush=True)
            try:
                v = measure(build)
            except (Failed, subprocess.TimeoutExpired, OSError) as e:
                error = str(e)
                break
            for row, x in (v.items() if isinstance(v, dict) else [("", v)]):
                values.setdefault(row, []).append(x)
        if error is not None:
            rows.append((metric, unit, goal, None, f"not measured: {error}"))
            bad = True
            continue
        for row, xs in values.items():
            label = f"{metric} ({row})" if row else metric
            if meets is None:
                verdict = "-"
            elif all(meets(x) for x in xs):
                verdict = "met"
            elif meets(statistics.median(xs)):
                verdict = f"missed in {sum(not meets(x) for x in xs)} of {len(xs)} runs"
            else:
                verdict = "MISSED"
                bad = True
            rows.append((label, unit, goal, xs, verdict))

    head = ("metric", "unit", "goal", "min", "median", "max", "runs", "")
    table = [head]
    for label, unit, goal, xs, verdict in rows:
        if xs is None:
            table.append((label, unit, goal, "-", "-", "-", "0", verdict))
        else:
            table.append((label, unit, goal, f"{min(xs):.2f}", f"{statistics.median(xs):.2f}", f"{max(xs):.2f}",
                          str(len(xs)), verdict))
    widths = [max(len(r[i]) for r in table) for i in range(len(head))]
    right = {3, 4, 5, 6}
    for r in table:
        print("  ".join(c.rjust(w) if i in right else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))).rstrip())
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
