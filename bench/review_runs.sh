#!/usr/bin/env bash
# Opening recorded files for review: eight output files of 1,000,000 readings each (GF and PP saved,
# about 40 MB each) are written to a temporary directory; then one of them is opened by the review's
# reader and read and split by a plain loop (the floor), taking turns, best of five; then all eight
# are read at once and the peak memory is set against their size.
# Usage: bench/review_runs.sh   (builds build-bench/ in Release first, as scripts/bench.sh does)
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S . -B build-bench "${generator[@]}" -DVANTOREL_BUILD_BENCH=ON -DVANTOREL_BUILD_TESTS=OFF \
  -DVANTOREL_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target review-open --parallel 2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t files < <(build-bench/bench/review-open make "$work" 8 1000000)
build-bench/bench/review-open one "${files[0]}" 5
build-bench/bench/review-open eight "${files[@]}"
