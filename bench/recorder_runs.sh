#!/usr/bin/env bash
# Whole-process benchmarks of the headless recorder against the sensor simulator:
#   idle      a 20 s interval run (interval 1 s) of 8 TCP sensors: CPU seconds used
#   tcp       triggered recording, 8 TCP sensors sending as fast as they can for 10 s: frames
#             recorded per second, frames lost (from the counting channel), and the I/O floor (a
#             bare open-append-close of the same lines) measured in the same run; peak memory
#   serial    the same with 8 serial sensors paced to a 115200-baud line (at most 320 frames/s each)
#   line      8 serial sensors whose bytes arrive one after another at the line's pace with the
#             frames back to back (simulator --bytewise), at 19200 and at 115200 baud: frames
#             recorded, lost and misread (goal: none lost, none misread)
#   gone      two serial sensors in continuous interval and in triggered recording; the first one's
#             simulator is killed during the run (its pseudo-terminal goes away): the recorder's CPU
#             in the 5 s before and the 5 s after, and what it says about the slot
# Every run also counts frames misread: lines whose GF is not the simulator's constant 5.0 or whose
# CH_REF and TEMP (both the frame's sequence number) differ, i.e. values decoded from bytes that
# were not one frame.
#   publish   the tcp run without publishing, publishing every reading to a local Mosquitto broker
#             (started here on a free port), and publishing to a broker that is down (the queue
#             fills and drops), taking turns for VANTOREL_BENCH_ROUNDS rounds (default 6); frames
#             recorded per second and lost in each, the medians side by side, and the same at a
#             paced 500 frames/s per sensor with the recorder's CPU
#   modbus    8 TCP sensors at a paced 1000 frames/s each, triggered recording, without the Modbus
#             server and with it serving eight clients (bench/modbus_poll.cpp) that read all eight
#             slots ten times a second, taking turns for VANTOREL_BENCH_ROUNDS rounds (default 4):
#             frames recorded and lost, the recorder's CPU, and how old a reading is when a client
#             reads it (p50, p99, max)
#   garbage   triggered recording of 7 TCP sensors at a paced 1000 frames/s, the eighth either one
#             more of them or a sensor that floods random bytes as fast as the link takes
#             (simulator --garbage --rate 0), taking turns for VANTOREL_BENCH_ROUNDS rounds
#             (default 3): the 7 sound sensors' frames recorded and lost, what slot 8 recorded, and
#             the recorder's CPU
# Usage: bench/recorder_runs.sh [idle|tcp|serial|line|publish|gone|modbus|garbage ...]   (default: the first four)
# Builds build-bench/ in Release first (as scripts/bench.sh does). VANTOREL_BENCH_BIN=DIR runs the
# programs of another program directory instead (for the gone benchmark, e.g. an older build's).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${VANTOREL_BENCH_BIN:-}" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S . -B build-bench "${generator[@]}" -DVANTOREL_BUILD_BENCH=ON -DVANTOREL_BUILD_TESTS=OFF \
    -DVANTOREL_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-bench --parallel 2 --target vantorel-recorder vantorel-sensorsim append-floor modbus-poll >/dev/null
fi

bin=${VANTOREL_BENCH_BIN:-build-bench/bin}
work=$(mktemp -d /tmp/vantorel-bench.XXXXXX)
# The recorder reads its COM port map from its own directory; a map the benchmark puts there is
# removed at the end, and one that was there before is put back.
portmap="$bin/ComPorts.cfg"
if [ -e "$portmap" ]; then cp -p "$portmap" "$work/ComPorts.cfg.saved"; fi
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  if [ -e "$work/ComPorts.cfg.saved" ]; then
    mv -f "$work/ComPorts.cfg.saved" "$portmap"
  else
    rm -f "$portmap"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)

# Starts the simulator with the given arguments; leaves one "tcp ..." / "pty ..." line per sensor
# in $work/sim.lines and its pid in $sim_pid.
start_sim() {
  local count=$1
  shift
  "$bin/vantorel-sensorsim" --quiet "$@" > "$work/sim.lines" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ "$(cat "$work/sim.lines" 2>/dev/null | wc -l)" -ge "$count" ] && return 0
    sleep 0.1
  done
  echo "simulator did not start" >&2
  exit 1
}

# Writes $work/run.cfg for the sensors of $work/sim.lines: mode, interval, and the saved columns
# CH_REF (the simulator's counting channel, one up per frame) and GF.
write_config() {
  local mode=$1 n=0 kind where
  : > "$work/run.cfg"
  : > "$work/ComPorts.cfg"
  printf '[COM Ports]\r\n' >> "$work/ComPorts.cfg"
  while read -r kind where; do
    n=$((n + 1))
    {
      printf '[Sensor %d]\r\nSensorname = "S%d"\r\nSensor Enable = 1\r\n' "$n" "$n"
      printf 'Sensor Setvalue = 5\r\nSensor Tolerance = 1\r\nBaudrate = %d\r\n' "${baud_index:-4}"
      if [ "$kind" = tcp ]; then
        printf 'Communication Protocol = 1\r\nIP Address = "%s"\r\nPort Number = "%s"\r\n\r\n' "${where%:*}" "${where##*:}"
      else
        printf 'Communication Protocol = 0\r\nCommunication Port = %d\r\n\r\n' $((20 + n))
        printf 'COM%d = "%s"\r\n' $((20 + n)) "$where" >> "$work/ComPorts.cfg"
      fi
    } >> "$work/run.cfg"
  done < "$work/sim.lines"
  {
    printf '[Output File Configuration]\r\nSave data to file = 1\r\nOutput Directory = "%s/out"\r\n' "$work"
    printf 'File Extension = "dat"\r\nFilename Automatically = 1\r\nSave DATA1 to file = 1\r\nSave DATA6 to file = 1\r\n'
    printf 'Save DATA9 to file = 1\r\n\r\n'
    printf '[Record Mode Configuration]\r\nSelect data recording mode = %d\r\nSelect record time interval = 1\r\n\r\n' "$mode"
  } >> "$work/run.cfg"
  cp "$work/ComPorts.cfg" "$portmap"
  rm -rf "$work/out"
  mkdir -p "$work/out"
}

# Runs the recorder on $work/run.cfg for $1 seconds after its Start, then SIGTERM. Sets
# cpu_seconds, peak_kib and run_seconds.
run_recorder() {
  local seconds=$1
  shift
  "$bin/vantorel-recorder" --overwrite "$@" "$work/run.cfg" > /dev/null 2> "$work/recorder.err" &
  local pid=$!
  # The set-up takes a moment per sensor; the run proper starts when every slot was tried.
  for _ in $(seq 200); do
    [ "$(grep -c '^slot' "$work/recorder.err" || true)" -ge 16 ] && break
    sleep 0.05
  done
  local t0 t1
  t0=$(date +%s.%N)
  sleep "$seconds"
  read -r -a stat < "/proc/$pid/stat"
  peak_kib=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  # The run ends at the signal; what the recorder does after it (closing files, a publishing
  # queue that drains for at most 3 s) is not part of the run.
  t1=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" || true
  cpu_seconds=$(awk -v u="${stat[13]}" -v s="${stat[14]}" -v t="$ticks" 'BEGIN {printf "%.2f", (u + s) / t}')
  run_seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", b - a}')
}

# Counts recorded frames, gaps in the counting channel and misread frames over all output files.
# Columns: date, time, CH_REF, GF, TEMP. A misread frame breaks the sequence too; the gap count
# looks only at frames read right.
count_frames() {
  awk -F'\t' 'FNR == 1 {prev = -1}
    FNR > 5 && NF >= 5 {
      frames++
      if ($4 != "5.000000" || $3 + 0 != $5 + 0) { misread++; next }
      v = $3 + 0
      if (prev >= 0 && v != (prev + 1) % 65536) lost += (v - prev - 1 + 65536) % 65536
      prev = v
    }
    END {printf "%d %d %d\n", frames, lost, misread}' "$work"/out/*.dat
}

bench_idle() {
  start_sim 8 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0
  write_config 1
  run_recorder 20
  kill "$sim_pid"
  echo "idle: 8 TCP sensors, interval 1 s, ${run_seconds} s: recorder CPU ${cpu_seconds} s (user+sys)"
}

bench_triggered() {
  local kind=$1
  shift
  start_sim 8 "$@"
  write_config 2
  run_recorder 10
  kill "$sim_pid"
  read -r frames lost misread < <(count_frames)
  local rate floor
  rate=$(awk -v f="$frames" -v s="$run_seconds" 'BEGIN {printf "%.0f", f / s}')
  # The floor: the same lines, one open-append-close each, in the same directory, for 5 s.
  tail -n +6 "$(ls "$work"/out/*.dat | head -n 1)" > "$work/lines"
  floor=$("build-bench/bench/append-floor" "$work/lines" "$work/out/floor.tmp" 5)
  echo "$kind: ${frames} frames in ${run_seconds} s = ${rate} frames/s (per sensor $((rate / 8))), lost ${lost}, misread ${misread};" \
       "I/O floor ${floor} lines/s (ratio $(awk -v r="$rate" -v f="$floor" 'BEGIN {printf "%.2f", r / f}'));" \
       "recorder CPU ${cpu_seconds} s, peak memory ${peak_kib} KiB"
}

# A free loopback port: nothing answers there.
free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

bench_publish() {
  local port down broker_pid mode rate frames lost
  local rounds=${VANTOREL_BENCH_ROUNDS:-6}
  port=$(free_port)
  down=$(free_port)
  printf 'listener %s 127.0.0.1\npersistence false\nallow_anonymous true\nuser %s\n' "$port" "$(id -un)" \
    > "$work/mosquitto.conf"
  mosquitto -c "$work/mosquitto.conf" 2> "$work/mosquitto.log" &
  broker_pid=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  for sensors in "--rate 0" "--rate 500"; do
    # shellcheck disable=SC2086
    start_sim 8 $sensors --channels count --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0
    write_config 2
    local -A rates=()
    local order=(off on down)
    for round in $(seq "$rounds"); do
      # Each kind goes first, second and third in turn, so none always follows the same one.
      local first=$(((round - 1) % 3))
      for mode in "${order[@]:first}" "${order[@]:0:first}"; do
        case $mode in
          off) run_recorder 10 ;;
          on) run_recorder 10 --mqtt-url "mqtt://127.0.0.1:$port" --station-name bench ;;
          down) run_recorder 10 --mqtt-url "mqtt://127.0.0.1:$down" --station-name bench ;;
        esac
        read -r frames lost < <(count_frames)
        rate=$(awk -v f="$frames" -v s="$run_seconds" 'BEGIN {printf "%.0f", f / s}')
        rates[$mode]="${rates[$mode]:-} $rate"
        echo "publish ($sensors, round $round) $mode: ${rate} frames/s, lost ${lost}, recorder CPU ${cpu_seconds} s;" \
             "$(grep -E 'publishing: [0-9]+ messages? dropped' "$work/recorder.err" | tail -n 1 || true)"
      done
    done
    # The three kinds take turns within each round, so a slow spell of the machine falls on all
    # of them; the medians are compared.
    local off_median on_median down_median
    off_median=$(median ${rates[off]})
    on_median=$(median ${rates[on]})
    down_median=$(median ${rates[down]})
    echo "publish ($sensors) medians of $rounds rounds: off ${off_median}, on ${on_median}" \
         "($(awk -v a="$on_median" -v b="$off_median" 'BEGIN {printf "%+.1f", (a / b - 1) * 100}') %)," \
         "broker down ${down_median}" \
         "($(awk -v a="$down_median" -v b="$off_median" 'BEGIN {printf "%+.1f", (a / b - 1) * 100}') %) frames/s"
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
  done
  kill "$broker_pid"
  wait "$broker_pid" 2>/dev/null || true
}

bench_modbus() {
  local rounds=${VANTOREL_BENCH_ROUNDS:-4} port frames lost mode poll_pid
  start_sim 8 --rate 1000 --channels count --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0
  write_config 2
  local -A cpus=()
  for round in $(seq "$rounds"); do
    local order=(off on)
    [ $((round % 2)) -eq 0 ] && order=(on off)
    for mode in "${order[@]}"; do
      if [ "$mode" = on ]; then
        port=$(free_port)
        # The clients start once the run is under way and stop before it ends.
        (sleep 1.5 && "build-bench/bench/modbus-poll" "$port" 8 10 7 > "$work/poll.out" 2>&1) &
        poll_pid=$!
        run_recorder 10 --modbus-listen "127.0.0.1:$port"
        wait "$poll_pid" || true
      else
        run_recorder 10
      fi
      read -r frames lost misread < <(count_frames)
      cpus[$mode]="${cpus[$mode]:-} $cpu_seconds"
      echo "modbus (round $round) $mode: ${frames} frames in ${run_seconds} s, lost ${lost}, misread ${misread}," \
           "recorder CPU ${cpu_seconds} s$([ "$mode" = on ] && echo "; clients: $(cat "$work/poll.out")")"
    done
  done
  # shellcheck disable=SC2086
  echo "modbus medians of $rounds rounds: recorder CPU without the server $(median ${cpus[off]}) s," \
       "with it serving 8 clients $(median ${cpus[on]}) s"
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null || true
}

bench_garbage() {
  local rounds=${VANTOREL_BENCH_ROUNDS:-3} frames lost misread eighth_pid slot8 mode
  local -A cpus=()
  for round in $(seq "$rounds"); do
    local order=(sound garbage)
    [ $((round % 2)) -eq 0 ] && order=(garbage sound)
    for mode in "${order[@]}"; do
      start_sim 7 --rate 1000 --channels count --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0
      mv "$work/sim.lines" "$work/sound.lines"
      local sound_pid=$sim_pid
      if [ "$mode" = garbage ]; then
        start_sim 1 --garbage --rate 0 --tcp 0
      else
        start_sim 1 --rate 1000 --channels count --tcp 0
      fi
      eighth_pid=$sim_pid
      cat "$work/sound.lines" "$work/sim.lines" > "$work/all.lines"
      mv "$work/all.lines" "$work/sim.lines"
      write_config 2
      run_recorder 10
      kill "$sound_pid" "$eighth_pid"
      wait "$sound_pid" "$eighth_pid" 2>/dev/null || true
      slot8=$(($(wc -l < "$work/out/_S8.dat") - 5))
      rm -f "$work/out/_S8.dat"
      read -r frames lost misread < <(count_frames)
      cpus[$mode]="${cpus[$mode]:-} $cpu_seconds"
      echo "garbage (round $round) slot 8 $mode: slots 1-7 ${frames} frames in ${run_seconds} s, lost ${lost}," \
           "misread ${misread}; slot 8 ${slot8} lines; recorder CPU ${cpu_seconds} s;" \
           "$(grep -c 'cannot be checked' "$work/recorder.err" || true) notice(s) of unchecked replies"
    done
  done
  # shellcheck disable=SC2086
  echo "garbage medians of $rounds rounds: recorder CPU with a sound slot 8 $(median ${cpus[sound]}) s," \
       "with slot 8 flooding noise $(median ${cpus[garbage]}) s"
}

# CPU seconds (user+sys) a process has used so far.
cpu_of() {
  local stat
  read -r -a stat < "/proc/$1/stat"
  awk -v u="${stat[13]}" -v s="${stat[14]}" -v t="$ticks" 'BEGIN {printf "%.2f", (u + s) / t}'
}

bench_gone() {
  local mode keep_pid gone_pid pid c0 c1 c2 lines_before lines_after
  for mode in 1 2; do
    start_sim 1 --rate 20 --channels count --pty
    keep_pid=$sim_pid
    mv "$work/sim.lines" "$work/keep.lines"
    start_sim 1 --rate 20 --channels count --pty
    gone_pid=$sim_pid
    cat "$work/keep.lines" >> "$work/sim.lines"  # slot 1 goes away, slot 2 stays
    write_config "$mode"
    "$bin/vantorel-recorder" --overwrite "$work/run.cfg" > /dev/null 2> "$work/recorder.err" &
    pid=$!
    for _ in $(seq 200); do
      [ "$(grep -c '^slot' "$work/recorder.err" || true)" -ge 4 ] && break
      sleep 0.05
    done
    sleep 1
    c0=$(cpu_of "$pid")
    sleep 5
    c1=$(cpu_of "$pid")
    lines_before=$(($(wc -l < "$work/out/_S2.dat") - 5))
    kill -KILL "$gone_pid"
    wait "$gone_pid" 2>/dev/null || true
    sleep 5
    c2=$(cpu_of "$pid")
    lines_after=$(($(wc -l < "$work/out/_S2.dat") - 5))
    kill -TERM "$pid"
    wait "$pid" || true
    kill "$keep_pid"
    wait "$keep_pid" 2>/dev/null || true
    echo "gone, mode $mode: recorder CPU $(awk -v a="$c0" -v b="$c1" 'BEGIN {printf "%.2f", b - a}') s in the 5 s before," \
         "$(awk -v a="$c1" -v b="$c2" 'BEGIN {printf "%.2f", b - a}') s in the 5 s after the pseudo-terminal went;" \
         "slot 2 lines $lines_before before, $((lines_after - lines_before)) in the 5 s after;" \
         "slot 1 said: $(grep '^slot 1' "$work/recorder.err" | tail -n +3 | sort | uniq -c | tr -s ' ' | paste -sd';' -)"
  done
}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(idle tcp serial line)
for t in "${targets[@]}"; do
  case "$t" in
    idle) bench_idle ;;
    tcp) bench_triggered tcp --rate 0 --channels count \
           --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 --tcp 0 ;;
    serial) bench_triggered serial --rate 0 --baud 115200 --channels count \
              --pty --pty --pty --pty --pty --pty --pty --pty ;;
    line)
      for baud in 19200 115200; do
        baud_index=$([ "$baud" = 19200 ] && echo 1 || echo 4)
        bench_triggered "line $baud baud, back to back" --rate 0 --baud "$baud" --bytewise --channels count \
          --pty --pty --pty --pty --pty --pty --pty --pty
      done
      baud_index=4 ;;
    publish) bench_publish ;;
    gone) bench_gone ;;
    modbus) bench_modbus ;;
    garbage) bench_garbage ;;
    *) echo "unknown benchmark $t" >&2; exit 2 ;;
  esac
done
