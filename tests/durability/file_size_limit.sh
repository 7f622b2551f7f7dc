#!/usr/bin/env bash
# A triggered recording under a file size limit (ulimit -f 16: 16 KiB), its reply lines on stdout
# going to a file as well: both reach the limit during the run. The recorder goes on to the Stop,
# counts the lines it could not write, says so and exits with 3; the output file holds whole lines
# only. (The limit's signal, SIGXFSZ, would otherwise end the recorder at the first write that
# starts at the limit, without a word: a stdout file gets there, the output file, whose torn
# lines are cut back, need not.)
#
#   tests/durability/file_size_limit.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: file_size_limit.sh BUILD_DIR}" && pwd)
bin=$build/bin
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "file_size_limit: $*" >&2
  [ -f "$work/err" ] && tail -n 5 "$work/err" >&2
  exit 1
}

coproc SIM { exec "$bin/vantorel-sensorsim" --quiet --rate 400 --channels count --tcp 0; }
sim_pid=$SIM_PID
read -r line <&"${SIM[0]}" || fail "the simulator did not start"
port=${line##*:}
mkdir -p "$work/out"
printf '%s\r\n' '[Sensor 1]' 'Sensorname = "Big"' 'Sensor Enable = 1' 'Sensor Setvalue = 5.0' \
  'Sensor Tolerance = 1.0' 'Communication Protocol = 1' 'IP Address = "127.0.0.1"' \
  "Port Number = \"$port\"" '[Output File Configuration]' 'Save data to file = 1' \
  "Output Directory = \"$work/out\"" 'File Extension = "dat"' 'Filename Automatically = 1' \
  'Save DATA1 to file = 1' 'Save DATA6 to file = 1' '[Record Mode Configuration]' \
  'Select data recording mode = 2' >"$work/run.cfg"

# About 30 bytes a line at 400 lines a second: the 16 KiB are full within two seconds.
status=0
(
  ulimit -f 16
  exec "$bin/vantorel-recorder" --station-dir "$work" "$work/run.cfg" >"$work/stdout" 2>"$work/err" &
  rec=$!
  sleep 4
  kill -TERM "$rec"
  wait "$rec"
) || status=$?
[ "$status" -eq 3 ] || fail "exit status $status, expected 3 (lines lost), not the limit's signal (153)"
file=$work/out/_Big.dat
size=$(stat -c %s "$file")
[ "$size" -le 16384 ] || fail "the file has $size bytes, over the limit"
[ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the file does not end with a whole line"
[ "$(stat -c %s "$work/stdout")" -le 16384 ] || fail "stdout went past the limit"
grep -q "slot 1: [0-9]* data lines could not be written to $file" "$work/err" ||
  fail "the recorder did not say that lines could not be written"
echo "file_size_limit: $(grep -c $'^[0-9]' "$file") lines in $size bytes, then: $(grep 'could not be written' "$work/err")"
