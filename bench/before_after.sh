#!/usr/bin/env bash
# The figures a structural change must keep, for an older revision and for this tree, measured in
# the same run and printed side by side:
#   windows at 8 TCP sensors x 1000 frames/s: frames recorded per second and CPU per frame
#   windows flat out against the recorder flat out: frames per second of each, and their ratio
#   windows at 8 sensors x 10 frames/s (a typical line): share of a core and CPU per reply
#   the recorder idle (interval 1 s, 8 TCP sensors, 20 s): CPU seconds
#   a failed connection check (a sensor that never answers): CPU time, TCP and serial
# Each measurement runs for the older revision, then at once for this tree, so that both see the
# same machine; the load average is printed at the start and at the end.
# Usage: bench/before_after.sh [--seconds N] REVISION
#        REVISION: a commit of this repository (checked out into a temporary worktree) or the path
#        of a source tree. Both trees are built in Release into their build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

seconds=15
if [ "${1:-}" = --seconds ]; then
  seconds=$2
  shift 2
fi
[ $# -eq 1 ] || {
  echo "usage: bench/before_after.sh [--seconds N] REVISION" >&2
  exit 2
}

work=$(mktemp -d /tmp/vantorel-before-after.XXXXXX)
old_tree=$1
made_worktree=0
cleanup() {
  if [ "$made_worktree" = 1 ]; then git -C "$here" worktree remove --force "$old_tree" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ ! -d "$old_tree" ]; then
  rev=$(git rev-parse --verify "$1^{commit}")
  old_tree=$work/old
  git worktree add --detach "$old_tree" "$rev" >/dev/null
  made_worktree=1
fi

build_bench() {
  local generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  (cd "$1" && cmake -S . -B build-bench "${generator[@]}" -DVANTOREL_BUILD_BENCH=ON -DVANTOREL_BUILD_TESTS=OFF \
    -DVANTOREL_BUILD_GUI=ON -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build-bench --parallel 2 >/dev/null)
}
echo "building the older tree ($old_tree) and this one in Release ..."
build_bench "$old_tree"
build_bench "$here"

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for side in old new; do
  tree=$here
  [ "$side" = old ] && tree=$old_tree
  echo "windows beside the recorder, $side ..."
  (cd "$tree" && bash bench/windows_runs.sh --seconds "$seconds" 1000 0 10) > "$work/$side.windows"
done
for side in old new; do
  tree=$here
  [ "$side" = old ] && tree=$old_tree
  echo "recorder idle and failed connection check, $side ..."
  (cd "$tree" && VANTOREL_BENCH_BIN="$tree/build-bench/bin" bash bench/recorder_runs.sh idle) > "$work/$side.idle"
  "$tree/build-bench/bench/bench_link_check" --benchmark_format=csv 2>/dev/null > "$work/$side.check"
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"

# The line of one rate's block ("windows:", "recorder:" or "ratio") in a windows_runs output.
block_line() {
  awk -v rate="$2" -v key="$3" '
    /^8 TCP sensors/ {inside = (rate == "0" ? index($0, "flat out") > 0 : index($0, ", " rate " frames/s each") > 0)}
    inside && index($0, key) {print; exit}' "$1"
}
field() { sed -n "s/$2/\\1/p" <<< "$1"; }

figures() {
  local f=$work/$1.windows w r
  w=$(block_line "$f" 1000 "windows:")
  printf '%s\t' "$(field "$w" '.* = \([0-9]*\) frames\/s (per.*')" "$(field "$w" '.* \([0-9.]*\) µs a frame.*')"
  w=$(block_line "$f" 0 "windows:")
  r=$(block_line "$f" 0 "recorder:")
  printf '%s\t' "$(field "$w" '.* = \([0-9]*\) frames\/s (per.*')" "$(field "$r" '.* = \([0-9]*\) frames\/s (per.*')" \
    "$(field "$(block_line "$f" 0 "ratio")" '.*: \([0-9.]*\)$')"
  w=$(block_line "$f" 10 "windows:")
  printf '%s\t' "$(field "$w" '.* = \([0-9.]*\) % of a core.*')" "$(field "$w" '.* \([0-9.]*\) µs a frame.*')"
  printf '%s\t' "$(field "$(cat "$work/$1.idle")" '.*recorder CPU \([0-9.]*\) s.*')"
  # Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,...
  printf '%s\t%s\n' "$(awk -F, '/FailedCheckTcp/ {printf "%.1f %s", $4, $5}' "$work/$1.check")" \
    "$(awk -F, '/FailedCheckSerial/ {printf "%.1f %s", $4, $5}' "$work/$1.check")"
}
IFS=$'\t' read -r -a old < <(figures old)
IFS=$'\t' read -r -a new < <(figures new)
labels=("windows 8 x 1000/s: frames/s" "windows 8 x 1000/s: CPU per frame (µs)"
  "windows flat out: frames/s" "recorder flat out: frames/s" "ratio windows/recorder, flat out"
  "windows 8 x 10/s: % of a core" "windows 8 x 10/s: CPU per reply (µs)"
  "recorder idle 20 s: CPU (s)" "failed check, TCP: CPU" "failed check, serial: CPU")
printf '\n%-42s %14s %14s\n' "figure" "before" "after"
for i in "${!labels[@]}"; do
  printf '%-42s %14s %14s\n' "${labels[$i]}" "${old[$i]:--}" "${new[$i]:--}"
done
printf '\nbefore: %s\nafter:  %s (%s)\n' "$(git -C "$old_tree" log -1 --format='%h %s' 2>/dev/null || echo "$old_tree")" \
  "$(git log -1 --format='%h %s')" "$(git diff --quiet && echo clean || echo 'with uncommitted changes')"
for side in old new; do
  echo "--- $side, as measured:"
  cat "$work/$side.windows" "$work/$side.idle"
done
