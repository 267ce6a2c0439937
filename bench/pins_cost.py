#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The pins window on the simulated ports.

square wave: the window (F5 in the main window) runs a 1 kHz square wave on D0
of the simulated printer for 10 s in a tmux pane; beside it `record_cost floor
2000 10` sleeps on the same absolute schedule (an edge every 500 µs) and does
nothing. Prints the period error the window reports (its rate reached, from
the times of its first and last edge, against 1000 Hz) and the CPU time of the
program over the floor's in the same 10 s (the table runs it three times):
  period_error_pct=  cpu_ratio=
toggle: Space on D0 in the window, 50 times on a pseudo-terminal: key written
→ first byte of the answering screen update (drawn after the register write):
  toggle_ms=  (median)

    pins_cost.py BUILD_DIR
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ptyrun import SIM_ADAPTERS, PtyProgram, no_devices  # noqa: E402

SECONDS = 10
ROUNDS = 1  # the table runs the script three times and takes the median
F5 = "F5"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Pane:
    def __init__(self, argv):
        self.socket = f"velkora-pins-bench-{os.getpid()}"
        env = f"VELKORA_DEVICE_ROOT={no_devices()} LC_ALL=C.UTF-8 TERM=xterm-256color"
        command = "exec env " + env + " " + " ".join(argv)
        # A tmux server starting beside others now and then ends before its client
        # attaches ("server exited unexpectedly"): a few tries.
        for attempt in range(5):
            try:
                self.tm("new-session", "-d", "-x", "80", "-y", "25", command)
                break
            except RuntimeError:
                if attempt == 4:
                    raise
                time.sleep(0.2)
        self.pid = int(self.tm("display", "-p", "#{pane_pid}").strip())

    def tm(self, *args):
        out = subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, text=True)
        if out.returncode != 0:
            raise RuntimeError(f"tmux {args[0]}: {out.stderr.strip()}")
        return out.stdout

    def screen(self):
        return self.tm("capture-pane", "-p")

    def wait_for(self, text, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.screen():
                return
            time.sleep(0.05)
        raise TimeoutError(f"{text!r} did not show:\n{self.screen()}")

    def keys(self, *keys):
        self.tm("send-keys", *keys)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def square_round(velkora, floor):
    pane = Pane([velkora, *SIM_ADAPTERS])
    try:
        pane.wait_for("OK")
        pane.keys("Enter")
        pane.wait_for(" Порт LPT1 ")
        pane.keys(F5)
        pane.wait_for("Выводы разъема LPT1")
        for _ in range(6):  # 10 Hz → 20, 50, 100, 200, 500, 1000 Hz
            pane.keys("+")
        pane.wait_for("Частота: 1000 Гц")
        pane.keys(F5)  # the square wave on the selected pin, D0
        pane.wait_for("меандр на D0")
        cpu0 = cpu_seconds(pane.pid)
        side = subprocess.Popen([floor, "floor", "2000", str(SECONDS)])
        _, status, usage = os.wait4(side.pid, 0)
        cpu1 = cpu_seconds(pane.pid)
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError("record_cost floor failed")
        floor_cpu = usage.ru_utime + usage.ru_stime
        m = re.search(r"задано 1000 Гц, получено ([\d.]+) Гц", pane.screen())
        if not m:
            raise RuntimeError("no rate reached on the screen:\n" + pane.screen())
        reached = float(m.group(1))
        return abs(reached - 1000) / 1000 * 100, (cpu1 - cpu0) / max(floor_cpu, 1e-6)
    finally:
        pane.close()


def toggle_ms(velkora):
    p = PtyProgram([velkora, *SIM_ADAPTERS])
    p.start(before=[b"\r", b"\x1b[15~"], settle=0.5)
    times = []
    for _ in range(50):
        t = p.first_byte_after(b" ")
        if t is None:
            raise RuntimeError("no answer to a toggle")
        times.append(t * 1000)
        p.read_until_quiet(0.1)
    os.write(p.fd, b"\x1b")
    return statistics.median(times)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    velkora, floor = os.path.join(build, "velkora"), os.path.join(build, "record_cost")
    for program in (velkora, floor):
        if not os.access(program, os.X_OK):
            print(f"pins_cost: {program} is not built", file=sys.stderr)
            return 77
    if not shutil.which("tmux"):
        print("pins_cost: tmux is not installed", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        errors, ratios = [], []
        for _ in range(ROUNDS):
            e, r = square_round(velkora, floor)
            errors.append(e)
            ratios.append(r)
        print(f"period_error_pct={statistics.median(errors):.3f}")
        print(f"cpu_ratio={statistics.median(ratios):.3f}")
        print(f"  errors: {', '.join(f'{e:.3f}' for e in errors)}; ratios: {', '.join(f'{r:.2f}' for r in ratios)}",
              file=sys.stderr)
        print(f"toggle_ms={toggle_ms(velkora):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
