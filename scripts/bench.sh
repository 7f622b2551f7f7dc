#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs them:
#   scripts/bench.sh [Google Benchmark options]   every bench_* program (options passed to each, e.g.
#                                                 --benchmark_filter=Large), then the station's
#                                                 windows beside the headless recorder
#   scripts/bench.sh windows [--seconds N] [--offscreen] [RATE ...]
#                                                 only the windows beside the recorder
#                                                 (bench/windows_runs.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = windows ]; then
  shift
  exec bash bench/windows_runs.sh "$@"
fi
generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B build-bench "${generator[@]}" -DVANTOREL_BUILD_BENCH=ON -DVANTOREL_BUILD_TESTS=OFF \
  -DVANTOREL_BUILD_GUI=ON -DCMAKE_BUILD_TYPE=Release
cmake --build build-bench --parallel 2
found=0
for program in build-bench/bench/bench_*; do
  if [ -f "$program" ] && [ -x "$program" ]; then
    found=1
    echo "== $(basename "$program")"
    "$program" "$@"
  fi
done
if [ "$found" -eq 0 ]; then
  echo "bench.sh: no bench_* programs were built" >&2
  exit 1
fi
echo "== windows beside the recorder"
bash bench/windows_runs.sh
