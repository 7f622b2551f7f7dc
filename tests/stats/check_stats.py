#!/usr/bin/env python3
"""Computes the statistics of the station's control charts again with numpy, from the readings the
oracle program writes, and compares them with what the library gave for each reading.

Usage: check_stats.py ORACLE_PROGRAM

Nothing here calls the library: the capability indices, the I-MR limits of the first 25 readings
and the Nelson rules 1, 2, 3 and 5 are written out again from their definitions, with explicit
windows where the library keeps bit registers. Figures must agree to 1e-9 (relative, or absolute
below 1), rule flags exactly.
"""

import math
import subprocess
import sys

try:
    import numpy as np
except ImportError:
    print("check_stats: numpy is missing (apt-get install python3-numpy)", file=sys.stderr)
    sys.exit(1)

SET_VALUE, TOLERANCE = 50.0, 4.0
LOWER, UPPER = max(0.0, SET_VALUE - TOLERANCE), SET_VALUE + TOLERANCE
WINDOW, BASELINE, D2, D4 = 1000, 25, 1.128, 3.267
TOLERANCE_RELATIVE = 1e-9


def indices(x):
    """mean, s, MR-bar, Cp, Cpk, Pp, Ppk of a series; None where undefined."""
    mean = float(np.mean(x))
    if len(x) < 2:
        return [mean] + [None] * 6
    s = float(np.std(x, ddof=1))
    mr = float(np.mean(np.abs(np.diff(x))))
    within = mr / D2
    nearest = min(UPPER - mean, mean - LOWER)

    def index(num, dev, k):
        return num / (k * dev) if dev > 0 else None

    return [mean, s, mr, index(UPPER - LOWER, within, 6), index(nearest, within, 3),
            index(UPPER - LOWER, s, 6), index(nearest, s, 3)]


def nelson(values, cl, sigma):
    """Rules 1, 2, 3, 5 for each value checked against the limits, as a bit mask per value."""
    masks = []
    for k, x in enumerate(values):
        mask = 0
        if x > cl + 3 * sigma or x < cl - 3 * sigma:
            mask |= 1
        if k >= 8:
            last = values[k - 8:k + 1]
            if all(v > cl for v in last) or all(v < cl for v in last):
                mask |= 2
        if k >= 5:
            last = values[k - 5:k + 1]
            steps = [b - a for a, b in zip(last, last[1:])]
            if all(d > 0 for d in steps) or all(d < 0 for d in steps):
                mask |= 4
        last = values[max(0, k - 2):k + 1]
        if x > cl + 2 * sigma and sum(v > cl + 2 * sigma for v in last) >= 2:
            mask |= 16
        if x < cl - 2 * sigma and sum(v < cl - 2 * sigma for v in last) >= 2:
            mask |= 16
        masks.append(mask)
    return masks


def close(ours, theirs):
    if theirs is None:
        return math.isnan(ours)
    return abs(ours - theirs) <= TOLERANCE_RELATIVE * max(1.0, abs(theirs))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    lines = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout.splitlines()
    rows = [[float(f) for f in line.split()] for line in lines if not line.startswith("histogram")]
    histogram = [float(f) for f in lines[-1].split()[1:]]
    values = np.array([row[0] for row in rows])
    n = len(values)

    base = values[:BASELINE]
    cl = float(np.mean(base))
    mrbar = float(np.mean(np.abs(np.diff(base))))
    sigma = mrbar / D2
    limits = [cl, cl + 3 * sigma, cl - 3 * sigma, D4 * mrbar]
    rules = [0] * BASELINE + nelson(list(values[BASELINE:]), cl, sigma)

    names = ["window mean", "window s", "window MR-bar", "window Cp", "window Cpk", "window Pp", "window Ppk",
             "run mean", "run s", "run MR-bar", "run Cp", "run Cpk", "run Pp", "run Ppk", "CL", "UCL", "LCL",
             "MR limit"]
    faults = []
    flagged = {1: 0, 2: 0, 4: 0, 16: 0}
    for i, row in enumerate(rows):
        expected = indices(values[max(0, i + 1 - WINDOW):i + 1]) + indices(values[:i + 1])
        expected += limits if i + 1 >= BASELINE else [None] * 4
        for name, ours, theirs in zip(names, row[1:19], expected):
            if not close(ours, theirs):
                faults.append(f"reading {i + 1}: {name} {ours!r}, numpy {theirs!r}")
        if int(row[19]) != rules[i]:
            faults.append(f"reading {i + 1}: rules {int(row[19])}, numpy {rules[i]}")
        for bit in flagged:
            flagged[bit] += 1 if rules[i] & bit else 0

    last = values[n - WINDOW:]
    mean, s = float(np.mean(last)), float(np.std(last, ddof=1))
    expected_hist = [1e6 * np.count_nonzero(last < LOWER) / len(last), 1e6 * np.count_nonzero(last > UPPER) / len(last),
                     1e6 * 0.5 * math.erfc((mean - LOWER) / (s * math.sqrt(2))),
                     1e6 * 0.5 * math.erfc((UPPER - mean) / (s * math.sqrt(2)))]
    for name, ours, theirs in zip(["observed below", "observed above", "expected below", "expected above"],
                                  histogram, expected_hist):
        if not close(ours, theirs):
            faults.append(f"histogram {name} ppm {ours!r}, numpy {theirs!r}")

    # The data must exercise what is compared: every rule fires somewhere, and none everywhere.
    for bit, count in flagged.items():
        if not 0 < count < n // 2:
            faults.append(f"rule bit {bit} flagged on {count} of {n} readings: the data do not test it")

    for fault in faults[:20]:
        print(fault)
    if faults:
        print(f"check_stats: {len(faults)} difference(s) over {n} readings")
        return 1
    print(f"check_stats: {n} readings agree with numpy (rule flags N1 {flagged[1]}, N2 {flagged[2]}, "
          f"N3 {flagged[4]}, N5 {flagged[16]})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
