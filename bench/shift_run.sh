#!/usr/bin/env bash
# An unattended shift in small: the headless recorder with the reconnect, run log and capability
# options on records in triggered mode for SECONDS (default 600) from three simulated sensors:
#   slot 1  TCP, closes its connection after every 600 frames (once a minute at 10 frames/s)
#   slot 2  TCP, steady
#   slot 3  serial, on a pseudo-terminal reached by a stable name (as udev names a USB adapter);
#           at a third of the run its terminal goes away (the simulator is killed and the name
#           removed), and 20 s later a new terminal comes back under the same name
# GF is noise around the set value, wide enough for some out-of-tolerance episodes. At the end it
# prints the recorder's stderr (statuses and summary), the run log, and per slot the frames in
# the file and the gaps in the sensor's frame count (frames the sensor sent while it was away).
# Usage: bench/shift_run.sh [SECONDS] [PROGRAM_DIR]   (PROGRAM_DIR default build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bin=${2:-build/bin}
work=$(mktemp -d /tmp/vantorel-shift.XXXXXX)
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a simulator; its "tcp ..."/"pty ..." lines go to $1, its pid to $sim_pid.
start_sim() {
  local lines=$1
  shift
  "$bin/vantorel-sensorsim" --quiet --rate 10 --channels count "$@" > "$lines" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$lines" ] && return 0
    sleep 0.1
  done
  echo "shift_run.sh: the simulator did not start" >&2
  exit 1
}

start_sim "$work/tcp.lines" --tcp 0 --close-after 600 --gf noise:5:0.4:1 --tcp 0 --gf noise:5:0.56:2
for _ in $(seq 100); do
  [ "$(wc -l < "$work/tcp.lines")" -ge 2 ] && break
  sleep 0.1
done
start_sim "$work/pty1.lines" --gf noise:5:0.5:3 --pty
first_pty=$sim_pid
ln -s "$(awk '{print $2}' "$work/pty1.lines")" "$work/ttyLine3"
printf '[COM Ports]\r\nCOM3 = "%s"\r\n' "$work/ttyLine3" > "$work/ComPorts.cfg"
printf '[Reconnect]\r\nEnabled = 1\r\n\r\n[Run Log]\r\nEnabled = 1\r\n\r\n[Capability]\r\nEnabled = 1\r\n' \
  > "$work/Station.cfg"

{
  n=0
  while read -r _ where; do
    n=$((n + 1))
    printf '[Sensor %d]\r\nSensorname = "Line %d"\r\nSensor Enable = 1\r\n' "$n" "$n"
    printf 'Sensor Setvalue = 5\r\nSensor Tolerance = 0.5\r\nBaudrate = 4\r\n'
    printf 'Communication Protocol = 1\r\nIP Address = "%s"\r\nPort Number = "%s"\r\n\r\n' "${where%:*}" "${where##*:}"
  done < "$work/tcp.lines"
  printf '[Sensor 3]\r\nSensorname = "Line 3"\r\nSensor Enable = 1\r\nSensor Setvalue = 5\r\n'
  printf 'Sensor Tolerance = 0.5\r\nBaudrate = 4\r\nCommunication Protocol = 0\r\nCommunication Port = 3\r\n\r\n'
  printf '[Output File Configuration]\r\nSave data to file = 1\r\nOutput Directory = "%s/out"\r\n' "$work"
  printf 'File Extension = "dat"\r\nFilename Automatically = 1\r\nSave DATA1 to file = 1\r\nSave DATA6 to file = 1\r\n\r\n'
  printf '[Record Mode Configuration]\r\nSelect data recording mode = 2\r\nSelect record time interval = 1\r\n\r\n'
} > "$work/run.cfg"
mkdir -p "$work/out"

"$bin/vantorel-recorder" --quiet --station-dir "$work" "$work/run.cfg" 2> "$work/recorder.err" &
recorder=$!
gone_at=$((seconds / 3))
sleep "$gone_at"
kill -KILL "$first_pty"
wait "$first_pty" 2>/dev/null || true
rm -f "$work/ttyLine3"
echo "shift_run.sh: $(date +%T) slot 3's terminal gone" >&2
sleep 20
start_sim "$work/pty2.lines" --gf noise:5:0.5:4 --pty
ln -s "$(awk '{print $2}' "$work/pty2.lines")" "$work/ttyLine3"
echo "shift_run.sh: $(date +%T) slot 3's terminal back under the same name" >&2
sleep $((seconds - gone_at - 20))
kill -TERM "$recorder"
status=0
wait "$recorder" || status=$?

echo "== recorder stderr (exit status $status)"
cat "$work/recorder.err"
echo "== run log"
cat "$work"/out/*_run.log
echo "== output files: frames, and gaps in each sensor's frame count (CH_REF)"
for f in "$work"/out/*.dat; do
  awk -F'\t' -v name="$(basename "$f")" 'FNR > 5 && NF >= 3 {
      frames++; v = $3 + 0
      if (prev != "" && v <= prev) restarts++  # another sensor behind the name counts from 0
      else if (prev != "" && v != prev + 1) { gaps++; missing += v - prev - 1 }
      prev = v
    }
    END {printf "%s: %d frames, %d gaps (%d frames not recorded), count restarted %d times\n",
         name, frames, gaps, missing, restarts}' "$f"
done
