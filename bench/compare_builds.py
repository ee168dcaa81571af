#!/usr/bin/env python3
# Times one benchmark in two builds side by side: runs the two programs in turn, the order
# swapped every repetition, and prints the median ratio first/second of the medians each run
# prints ("median X ms wall, Y ms CPU"), with its spread and the load.
#   bench/compare_builds.py OLD/bench/bench_frame_save NEW/bench/bench_frame_save 7 ours
import os
import re
import statistics
import subprocess
import sys

if len(sys.argv) < 4:
    sys.exit("usage: compare_builds.py FIRST SECOND REPETITIONS [ARGUMENTS...]")
first, second, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
arguments = sys.argv[4:]
figure = re.compile(r"median ([0-9.]+) ms wall, ([0-9.]+) ms CPU")
environment = dict(os.environ)
environment.setdefault("QT_QPA_PLATFORM", "offscreen")
times = {first: [], second: []}
for r in range(repetitions):
    for program in (first, second) if r % 2 == 0 else (second, first):
        run = subprocess.run([program] + arguments, capture_output=True, text=True,
                             env=environment)
        found = figure.search(run.stdout)
        if run.returncode != 0 or not found:
            sys.exit(f"{program} failed ({run.returncode}):\n{run.stdout}{run.stderr}")
        times[program].append((float(found.group(1)), float(found.group(2))))
    print(f"turn {r + 1}: first {times[first][-1]}, second {times[second][-1]} ms (wall, CPU)",
          flush=True)
for i, clock in enumerate(("wall", "CPU")):
    a = [t[i] for t in times[first]]
    b = [t[i] for t in times[second]]
    ratios = [x / y for x, y in zip(a, b)]
    print(f"{clock}: first median {statistics.median(a):.1f} ms, second median "
          f"{statistics.median(b):.1f} ms; first/second median {statistics.median(ratios):.3f}, "
          f"spread {min(ratios):.3f}..{max(ratios):.3f} over {repetitions}")
print("load " + " ".join(open("/proc/loadavg").read().split()[:3]))
