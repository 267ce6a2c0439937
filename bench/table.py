#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs every benchmark under bench/ a few times and prints one table: metric,
goal, min, median and max over the runs, the spread (max − min) beside the
margin (how far the median is from the goal), and the verdict.

    bench/table.py [--build DIR] [--runs N] [--only NAME,...]

DIR holds the programs (default build-bench, as `make bench` builds it in
Release). Each benchmark runs N times (default 3, at least 3), one after the
other, so that they do not disturb each other. Every run's figure is already a
steady statistic of its own (a median of many repetitions, a count, or a rate
over seconds of steady state); the verdict is the goal tested on the median of
the runs, and it holds from one table to the next when the spread is well
under the margin.

A benchmark is a command that prints KEY=VALUE lines (bench/README.md: how to
add one). Exit status 77 from it means it cannot run here (a tool or library
missing): its rows say why and count as skipped. Any other failure gives a
"not measured" row. Exit status 1 if a goal is missed or a benchmark failed.
"""
import argparse
import operator
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files next to the scripts

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = sys.executable
SKIP = 77


class Row:
    """One line of the table: the value KEY=… of its benchmark's output."""

    def __init__(self, key, metric, unit, goal):
        self.key, self.metric, self.unit, self.goal = key, metric, unit, goal


class Bench:
    """A command ({build}: the build directory, {bench}: this folder) and its rows."""

    def __init__(self, name, command, rows, timeout=900):
        self.name, self.command, self.rows, self.timeout = name, command, rows, timeout


WINDOWS = [
    ("splash", "splash"),
    ("main_stopped", "main window stopped (Стоп)"),
    ("pins_stopped", "pins window, display stopped, no pattern"),
    ("editor", "register editor"),
    ("oscilloscope", "oscilloscope"),
    ("message_box", "message box"),
    ("tracer", "tracer"),
    ("printer_control", "printer control"),
    ("settings", "settings"),
    ("information", "information"),
    ("help", "help"),
    ("help_index", "help index"),
    ("exit_prompt", "exit prompt"),
]
# The live main window refreshes every ZD + 1 = 4 ticks of 1193182/65536 Hz.
REFRESH_RATE = 1193182 / 65536 / 4

BENCHMARKS = [
    Bench("idle", [PYTHON, "{bench}/idle_windows.py", "{build}/velkora"],
          [Row("wakeups.main_live", f"idle wake-ups, main window live ({REFRESH_RATE:.2f} refreshes/s)", "1/s",
               f"<= {REFRESH_RATE + 0.5:.2f}"),
           Row("cpu.main_live", "idle CPU, main window live, steady state", "% of a core", "<= 0.1"),
           Row("cpu.main_stopped", "idle CPU, main window stopped", "% of a core", "none")]
          + [Row(f"wakeups.{key}", f"idle wake-ups, {text}", "1/s", "= 0") for key, text in WINDOWS]),
    Bench("key_latency", [PYTHON, "{bench}/key_latency.py", "--before", "\\r", "--settle", "9", "{build}/velkora"],
          [Row("median_ms", "key-to-screen latency, median", "ms", "<= 10"),
           Row("p99_ms", "key-to-screen latency p99", "ms", "none")]),
    Bench("refresh_bytes", [PYTHON, "{bench}/refresh_bytes.py", "--before", "\\r", "--settle", "11",
                            "{build}/velkora"],
          [Row("bytes_per_refresh", "bytes per steady-state refresh", "bytes", "< 64")]),
    Bench("startup", [PYTHON, "{bench}/startup_frame.py", "--anchor", "{build}/ncurses_anchor",
                      "--floor", "{build}/screen_floor", "{build}/velkora"],
          [Row("ratio", "start-up to first full frame, over a trivial ncurses program", "ratio", "<= 1.3"),
           Row("ms", "start-up to first full frame", "ms", "none"),
           Row("anchor_ms", "start-up of the trivial ncurses program (ncurses_anchor)", "ms", "none"),
           Row("floor_ratio", "start-up over the host alone (screen_floor)", "ratio", "none"),
           Row("floor_ms", "start-up of the host alone (screen_floor)", "ms", "none")]),
    Bench("peak_rss", [PYTHON, "{bench}/peak_rss.py", "--anchor", "{build}/ncurses_anchor",
                       "--floor", "{build}/screen_floor", "{build}/velkora"],
          [Row("mib", "peak RSS", "MiB", "<= 8"),
           Row("ratio", "peak RSS over a trivial ncurses program", "ratio", "<= 1.3"),
           Row("anchor_mib", "peak RSS of the trivial ncurses program (ncurses_anchor)", "MiB", "none"),
           Row("floor_ratio", "peak RSS over the host alone (screen_floor)", "ratio", "none")]),
    Bench("capture_cost", [PYTHON, "{bench}/capture_cost.py", "{build}/bench_capture"],
          [Row("instr_pct.lpt1", "capture cost per sample vs raw reads, instructions (LPT1 printer)", "%", "<= 5"),
           Row("instr_pct.lpt2", "capture cost per sample vs raw reads, instructions (LPT2 loopback)", "%", "<= 5"),
           Row("time_pct.lpt1", "capture cost per sample vs raw reads, CPU time (LPT1)", "%", "none"),
           Row("time_pct.lpt2", "capture cost per sample vs raw reads, CPU time (LPT2)", "%", "none"),
           Row("added_ns.interface", "capture: ns per sample beyond two reads through a real adapter's interface",
               "ns", "<= 25")]),
    Bench("printer_cost", [PYTHON, "{bench}/printer_cost.py", "{build}/bench_printer"],
          [Row("overhead_us_per_byte", "printer service overhead per byte beyond the port accesses (real port)",
               "µs", "< 10"),
           Row("service_us_per_byte", "printer service per byte, ready printer on a stand-in real port", "µs",
               "none")]),
    Bench("record_cost", [PYTHON, "{bench}/record_cost.py", "{build}"],
          [Row("cpu_ratio.1k", "recorder CPU at 1 kHz vs a bare loop sleeping on the same schedule", "x", "<= 1.5"),
           Row("cpu_ratio.10k", "recorder CPU at 10 kHz vs a bare loop sleeping on the same schedule", "x", "<= 1.5"),
           Row("added_ns.max", "recorder at --rate=max: ns per sample beyond bare reads of the adapter's interface",
               "ns", "<= 50"),
           Row("import_s.hour", "sigrok-cli import (default options) of an hour at 1 kHz, a change every 10 ms", "s",
               "<= 10"),
           Row("samples.hour", "samples sigrok-cli gives for that hour (3.6 million expected)", "", "none")]),
    Bench("pin_commands", [PYTHON, "{bench}/pin_commands_cost.py", "{build}/velkora"],
          [Row("ratio.get", "velkora --get, exec to exit, over /bin/true's", "x", "<= 3"),
           Row("ratio.set", "velkora --set, exec to exit, over /bin/true's", "x", "<= 3"),
           Row("ms.get", "velkora --get, exec to exit", "ms", "none")]),
    Bench("pins", [PYTHON, "{bench}/pins_cost.py", "{build}"],
          [Row("period_error_pct", "pins window: 1 kHz square wave on the simulated port, period error over 10 s", "%",
               "< 1"),
           Row("cpu_ratio", "pins window: CPU of the 1 kHz square wave vs a bare loop on the same schedule", "x",
               "<= 1.5"),
           Row("toggle_ms", "pins window: toggle key to the answering screen update (after the write)", "ms",
               "<= 54.9")]),
    Bench("osc2vcd", [PYTHON, "{bench}/osc2vcd_bulk.py", "{build}/osc2vcd"],
          [Row("seconds", "osc2vcd on 1 000 capture pairs", "s", "none")]),
]

COMPARE = {"<=": operator.le, "<": operator.lt, "=": operator.eq, ">=": operator.ge, ">": operator.gt}


def parse_goal(goal):
    """'<= 5' → (test, bound); 'none' → (None, None)."""
    if goal == "none":
        return None, None
    m = re.fullmatch(r"(<=|<|=|>=|>) *(-?[\d.]+)", goal)
    if not m:
        raise ValueError(f"goal {goal!r}: expected <=, <, =, >= or > and a number, or none")
    bound = float(m.group(2))
    return (lambda v: COMPARE[m.group(1)](v, bound)), bound


class Failed(Exception):
    pass


class Skipped(Exception):
    pass


def run(bench, build):
    """One run of a benchmark: its KEY=VALUE lines as a dict."""
    cmd = [c.replace("{build}", build).replace("{bench}", HERE) for c in bench.command]
    # In a directory of its own: the program writes capture files where it runs.
    # Ports are looked for in an empty tree there: no benchmark drives a port of this machine.
    with tempfile.TemporaryDirectory(prefix="velkora-bench-") as cwd:
        env = dict(os.environ, VELKORA_DEVICE_ROOT=os.path.join(cwd, "no-devices"))
        os.mkdir(env["VELKORA_DEVICE_ROOT"])
        try:
            p = subprocess.run(cmd, capture_output=True, text=True, timeout=bench.timeout, cwd=cwd, env=env)
        except subprocess.TimeoutExpired:
            raise Failed(f"no result within {bench.timeout} s")
    last = (p.stderr.strip() or p.stdout.strip()).splitlines()[-1:] or [f"exit status {p.returncode}"]
    if p.returncode == SKIP:
        raise Skipped(last[0])
    if p.returncode != 0:
        raise Failed(last[0])
    values = {}
    for line in p.stdout.splitlines():
        m = re.fullmatch(r"([\w.]+)=(-?[\d.]+(?:e-?\d+)?)", line.strip())
        if m:
            values[m.group(1)] = float(m.group(2))
    return values


def fmt(x):
    return f"{x:.2f}" if abs(x) < 1000 else f"{x:.0f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--only", default="", help="comma-separated benchmark names: "
                    + ",".join(b.name for b in BENCHMARKS))
    args = ap.parse_args()
    runs = max(3, args.runs)
    build = os.path.abspath(args.build)
    only = set(filter(None, args.only.split(",")))

    table = [("metric", "unit", "goal", "min", "median", "max", "spread", "margin", "")]
    bad = False
    for bench in BENCHMARKS:
        if only and bench.name not in only:
            continue
        values, why = {}, None
        for i in range(runs):
            print(f"bench: {bench.name} run {i + 1} of {runs}", file=sys.stderr, flush=True)
            try:
                for key, v in run(bench, build).items():
                    values.setdefault(key, []).append(v)
            except Skipped as e:
                why = f"skipped: {e}"
                break
            except (Failed, OSError) as e:
                why, bad = f"not measured: {e}", True
                break
        for row in bench.rows:
            test, bound = parse_goal(row.goal)
            xs = values.get(row.key, [])
            if why is None and len(xs) != runs:
                why_row, bad = f"not measured: {row.key}= missing from the output", True
            else:
                why_row = why
            if why_row is not None:
                table.append((row.metric, row.unit, row.goal, "-", "-", "-", "-", "-", why_row))
                continue
            median = statistics.median(xs)
            spread = max(xs) - min(xs)
            margin = "-" if bound is None else fmt(abs(bound - median))
            if test is None:
                verdict = "-"
            elif test(median):
                verdict = "met"
            else:
                verdict, bad = "MISSED", True
            table.append((row.metric, row.unit, row.goal, fmt(min(xs)), fmt(median), fmt(max(xs)), fmt(spread),
                          margin, verdict))

    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    right = {3, 4, 5, 6, 7}
    for r in table:
        print("  ".join(c.rjust(w) if i in right else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))).rstrip())
    print(f"({runs} runs each; verdict on the median; spread = max − min, margin = |goal − median|)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
