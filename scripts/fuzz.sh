#!/usr/bin/env bash
# Builds the INI store's libFuzzer target with clang (address and undefined-behaviour sanitizers)
# and runs it for a bounded time: scripts/fuzz.sh [SECONDS [libFuzzer options...]], 60 s by default.
# New inputs go to fuzz/out/corpus, crashing inputs to fuzz/out/artifacts; the seeds in
# fuzz/corpus/ini are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++-14 >/dev/null 2>&1 && ! command -v clang++ >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    # The fuzzer needs clang with its sanitizer and libFuzzer run-times; not part of the build set-up.
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang-14 libclang-rt-14-dev
  else
    echo "fuzz.sh: needs clang++ with libFuzzer (Debian: clang-14 libclang-rt-14-dev)" >&2
    exit 1
  fi
fi
cxx="$(command -v clang++-14 || command -v clang++)"
out=fuzz/out
mkdir -p "$out/corpus" "$out/artifacts"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  fuzz/ini_fuzz.cpp config/inifile/ini_store.cpp -o "$out/ini_fuzz"
"$out/ini_fuzz" "$out/corpus" fuzz/corpus/ini -dict=fuzz/ini.dict -max_total_time="$seconds" \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 "${@:2}"
