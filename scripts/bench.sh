#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs every bench_* program found there.
# Arguments are passed to each program, e.g. scripts/bench.sh --benchmark_filter=Large.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B build-bench "${generator[@]}" -DVANTOREL_BUILD_BENCH=ON -DVANTOREL_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release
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
