#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test, twice: on the normal build and on
# a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Exits non-zero when a
# test fails. VANTOREL_SANITIZERS=0 leaves the sanitizer build out (a quicker run while developing).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
if [ "$(id -u)" -eq 0 ]; then
  bash scripts/install-deps.sh
fi

bash scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 --timeout 600)

if [ "${VANTOREL_SANITIZERS:-1}" != "0" ]; then
  VANTOREL_BUILD_DIR=build-asan bash scripts/build.sh -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_BENCH=OFF
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$top/tests/sanitizers/lsan.supp:print_suppressions=0"
  (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 --timeout 900)
fi
