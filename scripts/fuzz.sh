#!/usr/bin/env bash
# Builds the INI store's libFuzzer target with clang (address and undefined-behaviour sanitizers)
# and runs it for a bounded time: scripts/fuzz.sh [SECONDS [libFuzzer options...]], 60 s by default.
# New inputs go to fuzz/out/corpus, crashing inputs to fuzz/out/artifacts; the seeds in
# fuzz/corpus/ini are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cxx="$(command -v clang++-14 || command -v clang++)"
out=fuzz/out
mkdir -p "$out/corpus" "$out/artifacts"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  fuzz/ini_fuzz.cpp config/inifile/ini_store.cpp -o "$out/ini_fuzz"
"$out/ini_fuzz" "$out/corpus" fuzz/corpus/ini -dict=fuzz/ini.dict -max_total_time="$seconds" \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 "${@:2}"
