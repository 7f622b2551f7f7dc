#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test, twice: on the normal build and on
# a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Exits non-zero when a
# test fails. VANTOREL_SANITIZERS=0 leaves the sanitizer build out (a quicker run while developing).
# As root it also runs the CUPS scheduler with a cups-pdf test queue for the printing tests, and
# stops it again however the tests end.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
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

(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 --timeout 600)

if [ "${VANTOREL_SANITIZERS:-1}" != "0" ]; then
  VANTOREL_BUILD_DIR=build-asan bash scripts/build.sh -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_BENCH=OFF
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$top/tests/sanitizers/lsan.supp:print_suppressions=0"
  (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 --timeout 900)
fi

# The Debian package: install, run and remove it (root only; it says so when skipped).
bash scripts/package_check.sh
