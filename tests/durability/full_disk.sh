#!/usr/bin/env bash
# A triggered recording onto a small file system (tmpfs of 256 KiB). Full at Start: the Start fails
# and leaves no file. Filling up during the run and getting room again: the run goes on, every line
# is in the file whole or not at all, the lines that could not be written are counted (file lines +
# lost lines = replies), the recorder says so and exits with 3, and lines are written again once
# there is room.
#
#   tests/durability/full_disk.sh BUILD_DIR        (as root; exits 77 = skipped otherwise)
#
# CI (CI=true) runs as root and can mount a tmpfs: there a check that cannot run fails (exit 1).
set -euo pipefail
build=$(cd "${1:?usage: full_disk.sh BUILD_DIR}" && pwd)
bin=$build/bin
skip() {
  if [ "${CI:-}" = true ]; then
    echo "full_disk: FAIL: $*, and CI runs every test as root" >&2
    exit 1
  fi
  echo "full_disk: $*; skipped"
  exit 77
}
if [ "$(id -u)" -ne 0 ]; then
  skip "needs root to mount a small file system"
fi
work=$(mktemp -d)
disk=$work/disk
mkdir -p "$disk"
sim_pid=
rec_pid=
cleanup() {
  [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  umount "$disk" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "full_disk: $*" >&2
  [ -f "$work/err" ] && tail -n 5 "$work/err" >&2
  exit 1
}
if ! mount -t tmpfs -o size=256k tmpfs "$disk"; then
  skip "cannot mount a tmpfs here"
fi

coproc SIM { exec "$bin/vantorel-sensorsim" --quiet --rate 400 --channels count --tcp 0; }
sim_pid=$SIM_PID
read -r line <&"${SIM[0]}" || fail "the simulator did not start"
port=${line##*:}
printf '%s\r\n' '[Sensor 1]' 'Sensorname = "Disk"' 'Sensor Enable = 1' 'Sensor Setvalue = 5.0' \
  'Sensor Tolerance = 1.0' 'Communication Protocol = 1' 'IP Address = "127.0.0.1"' \
  "Port Number = \"$port\"" '[Output File Configuration]' 'Save data to file = 1' \
  "Output Directory = \"$disk\"" 'File Extension = "dat"' 'Filename Automatically = 1' \
  'Save DATA1 to file = 1' 'Save DATA6 to file = 1' '[Record Mode Configuration]' \
  'Select data recording mode = 2' >"$work/run.cfg"
# A disk that is full at Start: the output file cannot take its header, so the Start fails as for a
# file that cannot be created (exit status 1, the path and the reason) and leaves no file behind.
head -c $((1024 * 1024)) /dev/zero >"$disk/filler" 2>/dev/null || true
status=0
# (A Start that wrongly succeeded would record until stopped: the time limit ends it.)
timeout -s TERM 20 "$bin/vantorel-recorder" "$work/run.cfg" >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "a Start on a full disk gave exit status $status, not 1"
grep -q "Can not create Output File. | $disk/_Disk.dat: No space left on device" "$work/err" ||
  fail "a Start on a full disk did not say which file and why"
[ ! -e "$disk/_Disk.dat" ] || fail "a Start on a full disk left $(stat -c %s "$disk/_Disk.dat") bytes of a file"
rm -f "$disk/filler"

# Most of the disk taken by a filler file, so the output fills the rest within a second or two.
head -c $((200 * 1024)) /dev/zero >"$disk/filler" 2>/dev/null || true

"$bin/vantorel-recorder" "$work/run.cfg" >"$work/out" 2>"$work/err" &
rec_pid=$!
for _ in $(seq 200); do
  grep -q "Output file not writable" "$work/err" && break
  sleep 0.05
done
grep -q "Output file not writable" "$work/err" || fail "the disk never filled"
sleep 0.5
size_full=$(stat -c %s "$disk/_Disk.dat")
rm -f "$disk/filler"  # room again
sleep 1
kill -TERM "$rec_pid"
status=0
wait "$rec_pid" || status=$?
rec_pid=

[ "$status" = 3 ] || fail "exit status $status, not 3"
grep -q "slot 1: [0-9]* data lines could not be written to $disk/_Disk.dat" "$work/err" ||
  fail "no count of the lines lost on stderr"
lost=$(sed -n 's/.*slot 1: \([0-9]*\) data lines could not be written.*/\1/p' "$work/err")
file=$disk/_Disk.dat
size_end=$(stat -c %s "$file")
[ "$size_end" -gt "$size_full" ] || fail "no line was written once there was room ($size_full -> $size_end bytes)"
[ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the file ends inside a line"
[ "$(tr -cd '\n' <"$file" | wc -c)" = "$(grep -c $'\r$' "$file")" ] || fail "a line without its CR"
# Whole lines only: every data line has date, time, CH_REF and GF.
data_lines=$(grep -c $'^[0-9][0-9]-[0-9][0-9]-[0-9]\{4\}\t[0-9:]\{8\}\t[0-9]*\t[0-9.]*\t\r$' "$file" || true)
header_lines=$(($(wc -l <"$file") - data_lines))
[ "$header_lines" -le 6 ] || fail "$header_lines lines that are not whole data lines"
replies=$(wc -l <"$work/out")
[ $((data_lines + lost)) -eq "$replies" ] || fail "$data_lines lines in the file + $lost lost != $replies replies"
echo "full_disk: $replies replies, $data_lines lines written, $lost lost while the disk was full; the file grew from $size_full to $size_end bytes once there was room"
