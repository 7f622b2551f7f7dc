#!/usr/bin/env bash
# Kills the station's file writers with SIGKILL at random moments and checks what each kill left:
# a configuration file or an address history is always the old or the new version byte for byte
# (never missing, empty or mixed), and an output file holds whole lines only.
#
#   tests/durability/kill_writers.sh BUILD_DIR [KILLS_PER_WRITER]
#
# Writers: the configuration, password file and address history saves (tests/durability_writer, saving
# over and over), `vantorel-config normalize` replacing its output, and a triggered recording of
# the recorder against a simulated sensor sending flat out. Exits non-zero on the first bad file.
set -euo pipefail
build=$(cd "${1:?usage: kill_writers.sh BUILD_DIR [KILLS]}" && pwd)
kills=${2:-300}
bin=$build/bin
writer=$build/tests/durability_writer
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "kill_writers: $*" >&2
  exit 1
}

# A pause of 0 to $1 milliseconds, in microsecond steps.
random_pause() {
  local us=$(( (RANDOM * 32768 + RANDOM) % ($1 * 1000 + 1) ))
  sleep "$(printf '0.%06d' "$us")"
}

# The file must be byte for byte one of the two references.
old_or_new() {
  local file=$1 a=$2 b=$3 what=$4
  [ -f "$file" ] || fail "$what: the file is missing after a kill"
  cmp -s "$file" "$a" || cmp -s "$file" "$b" || fail "$what: the file is neither the old nor the new version"
}

# Saving writers: started, given a random moment inside their save loop, killed.
loop_writer() {
  local kind=$1 dir=$work/$1 i
  mkdir -p "$dir/ref"
  for ((i = 0; i < kills; i++)); do
    coproc W { exec "$writer" "$kind" "$dir/target" "$dir/ref"; }
    local pid=$W_PID line
    read -r line <&"${W[0]}" || fail "$kind: the writer did not start"
    [ "$line" = ready ] || fail "$kind: the writer said '$line'"
    random_pause 20
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    old_or_new "$dir/target" "$dir/ref/a" "$dir/ref/b" "$kind save"
  done
  # Each kill inside a save leaves that save's temporary file behind; say how many.
  echo "$kind save: $kills kills, every file old or new; $(find "$dir" -maxdepth 1 -type f ! -name target | wc -l) temporary files left by kills"
}

# `vantorel-config normalize IN OUT` replacing OUT: killed anywhere in its run.
normalize_writer() {
  local dir=$work/normalize i
  mkdir -p "$dir"
  # The two inputs: the configuration writer's two versions.
  "$bin/vantorel-config" normalize "$work/config/ref/a" "$dir/outA" >/dev/null
  "$bin/vantorel-config" normalize "$work/config/ref/b" "$dir/outB" >/dev/null
  cmp -s "$dir/outA" "$dir/outB" && fail "normalize: the two versions are the same"
  local start end runtime_ms
  start=$(date +%s%N)
  "$bin/vantorel-config" normalize "$work/config/ref/b" "$dir/probe" >/dev/null
  end=$(date +%s%N)
  runtime_ms=$(( (end - start) / 1000000 + 2 ))
  for ((i = 0; i < kills; i++)); do
    local from=A to=B
    ((i % 2)) && from=B to=A
    cp "$dir/out$from" "$dir/target"
    local input=$work/config/ref/a
    [ "$to" = B ] && input=$work/config/ref/b
    "$bin/vantorel-config" normalize "$input" "$dir/target" >/dev/null 2>&1 &
    local pid=$!
    random_pause "$runtime_ms"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    old_or_new "$dir/target" "$dir/outA" "$dir/outB" "normalize"
  done
  echo "normalize: $kills kills within its ${runtime_ms} ms run, every file old or new"
}

# A triggered recording with its run log, killed at a random moment after it has written lines:
# every output file ends with a whole line, and the run log holds the run's start (its lines are
# written as things happen) and whole lines only.
recording_writer() {
  local dir=$work/recording i port
  mkdir -p "$dir"
  coproc SIM { exec "$bin/vantorel-sensorsim" --quiet --rate 0 --tcp 0; }
  sim_pid=$SIM_PID
  local line
  read -r line <&"${SIM[0]}" || fail "recording: the simulator did not start"
  port=${line##*:}
  local lines_total=0
  for ((i = 0; i < kills; i++)); do
    local out=$dir/run$i
    mkdir -p "$out"
    printf '%s\r\n' '[Sensor 1]' 'Sensorname = "Kill test"' 'Sensor Enable = 1' \
      'Sensor Setvalue = 5.0' 'Sensor Tolerance = 1.0' 'Communication Protocol = 1' \
      'IP Address = "127.0.0.1"' "Port Number = \"$port\"" '[Output File Configuration]' \
      'Save data to file = 1' "Output Directory = \"$out\"" 'File Extension = "dat"' \
      'Filename Automatically = 1' 'Save DATA6 to file = 1' '[Record Mode Configuration]' \
      'Select data recording mode = 2' >"$out/run.cfg"
    "$bin/vantorel-recorder" --run-log "$out/run.cfg" >/dev/null 2>"$out/stderr" &
    local pid=$!
    # The kill must find the writer writing: wait for the header (5 lines) and a first data line.
    local data=$out/_Kill\ test.dat waited=0
    until [ -f "$data" ] && [ "$(wc -l <"$data")" -gt 5 ]; do
      kill -0 "$pid" 2>/dev/null || fail "recording: the recorder ended before writing: $(cat "$out/stderr")"
      ((++waited < 1000)) || fail "recording: no data line within 10 s"
      sleep 0.01
    done
    random_pause 200
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    whole_lines "$data" recording
    lines_total=$((lines_total + $(wc -l <"$data") - 5))
    local log=$out/_run.log
    [ -s "$log" ] || fail "recording: no run log after a kill during the run"
    whole_lines "$log" "run log"
    grep -q $'\tStart\tconfiguration '"$out/run.cfg"$'\ttriggered recording\t' "$log" ||
      fail "recording: the run log has no Start line: $(head -c 300 "$log")"
    grep -q $'\tSlot 1 Kill test\tset value 5.0000\ttolerance 1.0000\tTCP 127.0.0.1:'"$port" "$log" ||
      fail "recording: the run log does not name slot 1: $(head -c 300 "$log")"
    rm -rf "$out"
  done
  echo "recording: $kills kills, each after data lines were written; every output file and run log ends with a whole line ($lines_total data lines checked)"
}

# The file ends with CR LF, and every line in it does: no piece of a line anywhere.
whole_lines() {
  local f=$1 what=$2
  [ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$what: $f ends inside a line"
  [ "$(tr -cd '\n' <"$f" | wc -c)" = "$(grep -c $'\r$' "$f")" ] || fail "$what: $f holds a line without its CR"
}

[ -x "$writer" ] || fail "missing $writer (build the tests first)"
loop_writer config
loop_writer history
loop_writer password
normalize_writer
recording_writer
