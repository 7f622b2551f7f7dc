#!/usr/bin/env bash
# Builds a libFuzzer target with clang (address and undefined-behaviour sanitizers) and runs it for a
# bounded time:
#   scripts/fuzz.sh [TARGET] [SECONDS [libFuzzer options...]]     (TARGET ini by default, 60 s)
# Targets: ini (the INI reader), wire (a sensor's bytes through a slot's read path, over loopback
# TCP and a pseudo-terminal), history (the address history file and the COM port map), review (an
# output file and a run log read back by the review, with its statistics and CSV export).
# New inputs go to fuzz/out/corpus (ini) or fuzz/out/<target>/corpus, crashing inputs to the
# artifacts directory beside it; the seeds in fuzz/corpus/<target> are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
target=ini
case "${1:-}" in
  ini | wire | history | review) target=$1; shift ;;
esac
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
if [ "$target" = ini ]; then
  out=fuzz/out
  mkdir -p "$out/corpus" "$out/artifacts"
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
    fuzz/ini_fuzz.cpp config/inifile/ini_store.cpp support/file_sync.cpp -o "$out/ini_fuzz"
  exec "$out/ini_fuzz" "$out/corpus" fuzz/corpus/ini -dict=fuzz/ini.dict -max_total_time="$seconds" \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 "${@:2}"
fi

if [ "$target" = review ]; then
  # The review's readers are plain C++: built straight from their sources, like the INI reader.
  out=fuzz/out/review
  mkdir -p "$out/corpus" "$out/artifacts"
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
    fuzz/review_fuzz.cpp review/recorded_file.cpp review/run_log.cpp review/local_time.cpp review/band.cpp \
    review/band_track.cpp review/selection.cpp review/selection_stats.cpp review/csv_export.cpp \
    stats/capability.cpp support/atomic_replace.cpp support/file_sync.cpp -o "$out/review_fuzz"
  exec "$out/review_fuzz" "$out/corpus" fuzz/corpus/review -dict=fuzz/review.dict -max_len=4096 \
    -max_total_time="$seconds" -artifact_prefix="$out/artifacts/" -print_final_stats=1 "${@:2}"
fi

# The other targets run the core itself (Qt, the links, the files): it is built with clang in
# build-fuzz/, instrumented for the fuzzer.
build=build-fuzz
generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVANTOREL_FUZZ=ON -DVANTOREL_BUILD_GUI=OFF -DVANTOREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${target}_fuzz" --parallel 2
out=fuzz/out/$target
mkdir -p "$out/corpus" "$out/artifacts" "fuzz/corpus/$target"
# Loopback connections and terminal writes take some microseconds an input; inputs are kept short.
exec "$build/bin/${target}_fuzz" "$out/corpus" "fuzz/corpus/$target" -max_total_time="$seconds" \
  -max_len=1024 -artifact_prefix="$out/artifacts/" -print_final_stats=1 "${@:2}"
