#!/usr/bin/env python3
"""Computes the review's --stats again with numpy, from output files this script writes and reads
back itself, and compares the lines vantorel-review prints with them.

Usage: check_review_stats.py VANTOREL_REVIEW

Nothing here calls the review's code: the files are written in the station's layout (with shared
seconds, a clock step back and a few damaged lines), parsed here with a regular expression, and
the figures come from their definitions: mean, sample deviation, the share outside the band (a
reading on a limit is inside), Cp and Cpk from the mean moving range / 1.128 of the selected
readings in file order, Pp and Ppk from the sample deviation. Each printed figure must agree to
its last printed decimal.
"""

import datetime
import re
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    print("check_review_stats: numpy is missing (apt-get install python3-numpy)", file=sys.stderr)
    sys.exit(1)

D2 = 1.128
DATA = re.compile(r"^(\d\d)-(\d\d)-(\d{4})\t(\d\d):(\d\d):(\d\d)\t(.*)$")


def write_file(path, rng, clock_step):
    start = datetime.datetime(2026, 12, 12, 23, 59, 0)
    t = start
    lines = ["\t\tData Monitoring Results ", "", "Sensor:\tTank", "Parameter 1:\tA12", "",
             "Date\tTime\tCH_REF\tGF\tPP\t"]
    n = int(rng.integers(300, 3000))
    for i in range(n):
        t += datetime.timedelta(seconds=int(rng.integers(0, 2)))
        if clock_step and i == n // 2:
            t -= datetime.timedelta(minutes=5)
        gf = round(float(rng.normal(50.0, 2.0)), 1)
        lines.append(f"{t:%m-%d-%Y}\t{t:%H:%M:%S}\t{i % 65536}\t{gf:.6f}\t1.000000\t")
        if rng.random() < 0.01:
            lines.append(f"{t:%m-%d-%Y}\t{t:%H:%M:%S}\t{i}\t4")  # cut short
        if rng.random() < 0.01:
            lines.append("\xee\xee garbage")
    data = "\r\n".join(lines) + "\r\n"
    with open(path, "wb") as f:
        f.write(data.encode("latin-1"))


def read_file(path):
    """(time, GF) of every whole data line, in file order."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    readings = []
    for line in text.split("\r\n")[6:]:
        m = DATA.match(line)
        if not m:
            continue
        fields = m.group(7).split("\t")
        if len(fields) != 4 or fields[3] != "":
            continue
        month, day, year, hh, mm, ss = (int(g) for g in m.groups()[:6])
        readings.append((datetime.datetime(year, month, day, hh, mm, ss), float(fields[1])))
    return readings


def expected(values, lower, upper):
    x = np.array(values)
    if len(x) == 0:
        return [0] + [None] * 9
    mean = float(np.mean(x))
    s = float(np.std(x, ddof=1)) if len(x) > 1 else None
    out = 100.0 * float(np.mean((x < lower) | (x > upper)))
    cp = cpk = pp = ppk = None
    if len(x) > 1:
        within = float(np.mean(np.abs(np.diff(x)))) / D2
        nearest = min(upper - mean, mean - lower)
        if within > 0:
            cp, cpk = (upper - lower) / (6 * within), nearest / (3 * within)
        if s > 0:
            pp, ppk = (upper - lower) / (6 * s), nearest / (3 * s)
    return [len(x), mean, s, float(np.min(x)), float(np.max(x)), out, cp, cpk, pp, ppk]


def agrees(printed, value, decimals):
    if value is None:
        return printed == ""
    if printed == "":
        return False
    return abs(float(printed) - value) <= 0.6 * 10.0 ** -decimals + 1e-9 * abs(value)


def main():
    program = sys.argv[1]
    rng = np.random.default_rng(26)
    failures = 0
    checks = 0
    with tempfile.TemporaryDirectory() as tmp:
        paths = [f"{tmp}/run{k}_Tank.dat" for k in range(6)]
        for k, path in enumerate(paths):
            write_file(path, rng, clock_step=k % 2 == 1)
        files = {path: read_file(path) for path in paths}
        for trial in range(8):
            set_value, tolerance = 50.0, float(rng.choice([0.5, 2.0, 3.3, 60.0]))
            lower, upper = max(0.0, set_value - tolerance), set_value + tolerance
            all_times = sorted(t for r in files.values() for t, _ in r)
            lo, hi = sorted(rng.integers(0, len(all_times), 2))
            frm, to = all_times[lo], all_times[hi]
            args = [program, "--stats", *paths, "--band", f"{set_value},{tolerance}"]
            if trial > 0:  # the first takes every reading
                args += ["--from", f"{frm:%Y-%m-%d %H:%M:%S}", "--to", f"{to:%Y-%m-%dT%H:%M:%S}"]
            run = subprocess.run(args, capture_output=True, text=True, encoding="latin-1")
            if run.returncode != 0:
                print(f"check_review_stats: exit {run.returncode}: {run.stderr}", file=sys.stderr)
                return 1
            lines = run.stdout.splitlines()[1:]
            if len(lines) != len(paths):
                print(f"check_review_stats: {len(lines)} lines for {len(paths)} files", file=sys.stderr)
                return 1
            for line, path in zip(lines, paths):
                fields = line.split("\t")
                chosen = [(t, v) for t, v in files[path] if trial == 0 or frm <= t <= to]
                want = expected([v for _, v in chosen], lower, upper)
                decimals = [None, 6, 6, 6, 6, 2, 3, 3, 3, 3]
                ok = fields[0] == path and int(fields[1]) == want[0]
                for k in range(1, 10):  # mean .. ppk follow the file and the count
                    ok = ok and agrees(fields[k + 1], want[k], decimals[k])
                first = f"{chosen[0][0]:%Y-%m-%dT%H:%M:%S}" if chosen else ""
                last = f"{chosen[-1][0]:%Y-%m-%dT%H:%M:%S}" if chosen else ""
                ok = ok and fields[11] == first and fields[12] == last
                checks += 1
                if not ok:
                    failures += 1
                    print(f"check_review_stats: {path}: printed {fields[1:]}, expected {want} "
                          f"{first} {last}", file=sys.stderr)
    print(f"check_review_stats: {checks} lines agree with numpy" if failures == 0 else
          f"check_review_stats: {failures} of {checks} lines differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
