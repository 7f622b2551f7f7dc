#!/usr/bin/env bash
# The station with its windows against the headless recorder, in the same benchmark run: 8 TCP
# sensors of the simulator in triggered recording, first at 1000 frames/s each, then as fast as
# the link takes (--rate 0). GF is noise around the set value, a third of it out of tolerance, so
# colours change as often as numbers. For each rate the windows record for SECONDS (under Xvfb
# when it is installed, else on the offscreen platform), then the recorder records from freshly
# started sensors for the same time. Printed for both: frames recorded per second, frames missing
# (gaps in the counting channel), CPU of the process (user + system, every thread, over the
# recording only); for the windows also the input latency (events posted every 10 ms from another
# thread, time from posting to handling, 50th and 99th percentile), the time Pause and Continue
# took to act, and the X server's CPU over the whole station process. Last, the ratio of frames
# per second, windows/recorder. CPU figures depend on what else runs on the machine: the two are
# measured one after the other in the same run so that their ratio means something.
# With --charts both programs run with the capability and control-chart options on, and the
# station has the control-chart windows of all eight slots open (each drawing its I-MR chart).
# With --hidden the station hides its window once the run records: its figures are then those of
# the run and the displays' models without any painting, the floor below the windows' own figure.
# Usage: bench/windows_runs.sh [--seconds N] [--offscreen] [--charts | --hidden] [RATE ...]
#        (default: 15 s, Xvfb when installed, rates 1000 and 0); scripts/bench.sh windows runs it.
# Builds build-bench/ in Release first (as scripts/bench.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=15
offscreen=0
charts=0
hidden=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --offscreen) offscreen=1; shift ;;
    --charts) charts=1; shift ;;
    --hidden) hidden=1; shift ;;
    *) break ;;
  esac
done
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(1000 0)

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S . -B build-bench "${generator[@]}" -DVANTOREL_BUILD_BENCH=ON -DVANTOREL_BUILD_TESTS=OFF \
  -DVANTOREL_BUILD_GUI=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --parallel 2 \
  --target vantorel-recorder vantorel-sensorsim station-windows-run vantorel_panels >/dev/null

bin=build-bench/bin
work=$(mktemp -d /tmp/vantorel-windows-bench.XXXXXX)
xvfb_pid=""
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)

# CPU seconds (user + system) a process has used so far.
cpu_of() {
  local stat
  read -r -a stat < "/proc/$1/stat"
  awk -v u="${stat[13]}" -v s="${stat[14]}" -v t="$ticks" 'BEGIN {printf "%.2f", (u + s) / t}'
}

if [ "$offscreen" = 0 ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> "$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
  platform="Xvfb $DISPLAY"
else
  export QT_QPA_PLATFORM=offscreen
  platform="offscreen"
fi

# Starts 8 TCP sensors at the given rate; their "tcp HOST:PORT" lines go to $work/sim.lines.
start_sim() {
  "$bin/vantorel-sensorsim" --quiet --rate "$1" --channels count --gf noise:5.0:1.5:1 \
    --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 > "$work/sim.lines" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ "$(wc -l < "$work/sim.lines")" -ge 8 ] && return 0
    sleep 0.1
  done
  echo "simulator did not start" >&2
  exit 1
}

stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}

# Writes a triggered-recording configuration for the sensors of $work/sim.lines into $1, with the
# output files in $2: the saved columns are CH_REF (the simulator's counting channel) and GF.
write_config() {
  local file=$1 out=$2 n=0 kind where
  : > "$file"
  while read -r kind where; do
    n=$((n + 1))
    {
      printf '[Sensor %d]\r\nSensorname = "S%d"\r\nSensor Enable = 1\r\n' "$n" "$n"
      printf 'Sensor Setvalue = 5\r\nSensor Tolerance = 1\r\nBaudrate = 4\r\n'
      printf 'Communication Protocol = 1\r\nIP Address = "%s"\r\nPort Number = "%s"\r\n\r\n' "${where%:*}" "${where##*:}"
    } >> "$file"
  done < "$work/sim.lines"
  {
    printf '[Output File Configuration]\r\nSave data to file = 1\r\nOutput Directory = "%s"\r\n' "$out"
    printf 'File Extension = "dat"\r\nFilename Automatically = 1\r\nSave DATA1 to file = 1\r\nSave DATA6 to file = 1\r\n\r\n'
    printf '[Record Mode Configuration]\r\nSelect data recording mode = 2\r\nSelect record time interval = 1\r\n\r\n'
  } >> "$file"
  rm -rf "$out"
  mkdir -p "$out"
}

# Frames recorded and frames missing (gaps in the counting channel) over the files in $1.
count_frames() {
  awk -F'\t' 'FNR == 1 {prev = -1}
    FNR > 5 && NF >= 4 {
      frames++
      v = $3 + 0
      if (prev >= 0 && v != (prev + 1) % 65536) lost += (v - prev - 1 + 65536) % 65536
      prev = v
    }
    END {printf "%d %d\n", frames, lost}' "$1"/*.dat
}

# The station's windows: a program directory of their own with the panel resources.
run_windows() {
  local rate=$1 dir="$work/station"
  mkdir -p "$dir"
  cp "$bin"/*.ui "$dir/"
  start_sim "$rate"
  write_config "$dir/StartupFile.cfg" "$work/out-windows"
  local windows=()
  if [ "$charts" = 1 ]; then
    printf '[Capability]\r\nEnabled = 1\r\n\r\n[Control Charts]\r\nEnabled = 1\r\n' > "$dir/Station.cfg"
    windows=(charts)
  fi
  [ "$hidden" = 1 ] && windows=(hidden)
  local x0=0
  [ -n "$xvfb_pid" ] && x0=$(cpu_of "$xvfb_pid")
  build-bench/bench/station-windows-run "$dir" "$seconds" "${windows[@]}" > "$work/windows.out" 2> "$work/windows.err" || {
    cat "$work/windows.err" >&2
    exit 1
  }
  local xcpu="-"
  [ -n "$xvfb_pid" ] && xcpu=$(awk -v a="$x0" -v b="$(cpu_of "$xvfb_pid")" 'BEGIN {printf "%.2f", b - a}')
  stop_sim
  local line frames lost wall cpu
  line=$(cat "$work/windows.out")
  read -r frames lost < <(count_frames "$work/out-windows")
  wall=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<< "$line")
  cpu=$(sed -n 's/.* cpu=\([0-9.]*\).*/\1/p' <<< "$line")
  w_rate=$(awk -v f="$frames" -v s="$wall" 'BEGIN {printf "%.0f", f / s}')
  echo "  windows:  ${frames} frames in ${wall} s = ${w_rate} frames/s (per sensor $((w_rate / 8))), missing ${lost};" \
       "CPU ${cpu} s = $(awk -v c="$cpu" -v s="$wall" 'BEGIN {printf "%.1f", 100 * c / s}') % of a core," \
       "$(awk -v c="$cpu" -v f="$frames" 'BEGIN {printf "%.1f", (f > 0 ? 1e6 * c / f : 0)}') µs a frame;" \
       "input latency p50 $(sed -n 's/.*latency_p50_ms=\([0-9.]*\).*/\1/p' <<< "$line") ms," \
       "p99 $(sed -n 's/.*latency_p99_ms=\([0-9.]*\).*/\1/p' <<< "$line") ms," \
       "max $(sed -n 's/.*latency_max_ms=\([0-9.]*\).*/\1/p' <<< "$line") ms" \
       "($(sed -n 's/.*probes=\([0-9]*\).*/\1/p' <<< "$line") probes);" \
       "Pause acted after $(sed -n 's/.*pause_ms=\([-0-9.]*\).*/\1/p' <<< "$line") ms," \
       "Continue after $(sed -n 's/.*continue_ms=\([-0-9.]*\).*/\1/p' <<< "$line") ms;" \
       "X server CPU ${xcpu} s over the whole station process"
}

run_recorder() {
  local rate=$1
  start_sim "$rate"
  write_config "$work/recorder.cfg" "$work/out-recorder"
  local options=()
  [ "$charts" = 1 ] && options=(--capability --control-charts)
  "$bin/vantorel-recorder" --overwrite "${options[@]}" "$work/recorder.cfg" > /dev/null 2> "$work/recorder.err" &
  local pid=$!
  # The set-up tries one slot after the other; the recording starts when every slot has answered.
  for _ in $(seq 400); do
    [ "$(grep -c '^slot' "$work/recorder.err" || true)" -ge 16 ] && break
    sleep 0.02
  done
  local c0 c1 t0 t1
  c0=$(cpu_of "$pid")
  t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_of "$pid")
  t1=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" || true
  stop_sim
  local frames lost wall cpu
  read -r frames lost < <(count_frames "$work/out-recorder")
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", b - a}')
  cpu=$(awk -v a="$c0" -v b="$c1" 'BEGIN {printf "%.2f", b - a}')
  r_rate=$(awk -v f="$frames" -v s="$wall" 'BEGIN {printf "%.0f", f / s}')
  echo "  recorder: ${frames} frames in ${wall} s = ${r_rate} frames/s (per sensor $((r_rate / 8))), missing ${lost};" \
       "CPU ${cpu} s = $(awk -v c="$cpu" -v s="$wall" 'BEGIN {printf "%.1f", 100 * c / s}') % of a core," \
       "$(awk -v c="$cpu" -v f="$frames" 'BEGIN {printf "%.1f", (f > 0 ? 1e6 * c / f : 0)}') µs a frame"
}

[ "$charts" = 1 ] && echo "capability and control charts on; the station shows the 8 control-chart windows"
[ "$hidden" = 1 ] && echo "the station hides its window while it records: nothing is painted"
echo "windows on ${platform}; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for rate in "${rates[@]}"; do
  if [ "$rate" = 0 ]; then
    echo "8 TCP sensors, triggered recording, flat out (--rate 0), ${seconds} s each:"
  else
    echo "8 TCP sensors, triggered recording, ${rate} frames/s each (${seconds} s each):"
  fi
  run_windows "$rate"
  run_recorder "$rate"
  echo "  ratio windows/recorder: $(awk -v a="$w_rate" -v b="$r_rate" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
