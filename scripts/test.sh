#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test. Exits non-zero when a test fails.
# As root it also runs the CUPS scheduler with a cups-pdf test queue for the printing tests, and
# stops it again however the tests end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then
  bash scripts/install-deps.sh
fi
bash scripts/build.sh
source scripts/print-queue.sh
print_dir=$(mktemp -d /tmp/vantorel-print.XXXXXX)
trap 'print_queue_stop; rm -rf "$print_dir"' EXIT
if ! print_queue_start "$print_dir/pdf"; then
  # Where the queue can be set up (root), the printing tests must run on it.
  if [ "$(id -u)" -eq 0 ]; then
    echo "test.sh: the test print queue could not be set up" >&2
    exit 1
  fi
fi
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 --timeout 600
