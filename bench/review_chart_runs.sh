#!/usr/bin/env bash
# Zooming and panning the review chart over 1,000,000 readings: frames per second of whole repaints
# on the offscreen platform (goal: 30 or more), beside QCustomPlot drawing the same readings.
# Usage: bench/review_chart_runs.sh [READINGS [WIDTHxHEIGHT]]   (builds build-bench-ui/ in Release)
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S . -B build-bench-ui "${generator[@]}" -DVANTOREL_BUILD_BENCH=ON -DVANTOREL_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench-ui --target review-chart --parallel 2 >/dev/null
QT_QPA_PLATFORM=offscreen build-bench-ui/bench/review-chart "$@"
