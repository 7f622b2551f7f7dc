#!/usr/bin/env bash
# End-to-end test through the accessibility bus: the station from BIN_DIR (default: the installed
# /usr/bin) on an Xvfb server, inside its own D-Bus session, records from two simulated TCP
# sensors while tests/e2e/atspi_run.py drives it by accessible names. The X server, the bus, the
# simulator and the station are ended whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bin=${1:-/usr/bin}
# The system's Python: python3-pyatspi is installed for it, whatever python3 is first on PATH.
python=/usr/bin/python3
for tool in Xvfb dbus-run-session "$python"; do
  command -v "$tool" >/dev/null || { echo "atspi_test.sh: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "atspi_test.sh: python3-pyatspi missing" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
xvfb_pid=
cleanup() {
  [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# Two TCP sensors whose GF climbs, so a continued run shows new values.
coproc SIM { exec "$bin/vantorel-sensorsim" --quiet --gf ramp:4.0:0.1 --tcp 0 --tcp 0; }
sim_pid=$SIM_PID
read -r -u "${SIM[0]}" _ tcp1
read -r -u "${SIM[0]}" _ tcp2

station="$work/station"
output="$work/output"
mkdir -p "$station" "$output"
slot() {  # number name ip port
  printf '[Sensor %s]\r\nSensorname = "%s"\r\nSensor Enable = 1\r\nEnable Reset = 1\r\n' "$1" "$2"
  printf 'Sensor Setvalue = 5.0\r\nSensor Tolerance = 0.5\r\n'
  printf 'Communication Protocol = 1\r\nCommunication Port = 1\r\nBaudrate = 4\r\n'
  printf 'IP Address = "%s"\r\nPort Number = "%s"\r\n\r\n' "$3" "$4"
}
{
  slot 1 "Tank A" "${tcp1%:*}" "${tcp1##*:}"
  slot 2 "Tank B" "${tcp2%:*}" "${tcp2##*:}"
  printf '[Output File Configuration]\r\nSave data to file = 1\r\nOutput Directory = "%s"\r\n' "$output"
  printf 'File Extension = "dat"\r\nFilename Automatically = 1\r\n\r\n'
  # Continuous interval recording, one cycle a second: it runs until Stop.
  printf '[Record Mode Configuration]\r\nSelect data recording mode = 1\r\n'
  printf 'Select record time interval = 1\r\nSelect values to be recorded = 10\r\n\r\n'
} > "$work/hand-written.cfg"
"$bin/vantorel-config" normalize "$work/hand-written.cfg" "$station/StartupFile.cfg"

# Xvfb picks a free display and writes its number once it accepts clients; its socket must be
# there and the server still running before the station connects.
start_xvfb() {
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 30 -u "$displayfd" display_number || { cat "$work/xvfb.log" >&2; exit 1; }
  exec {displayfd}>&-
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$display_number" ] && break
    sleep 0.05
  done
  kill -0 "$xvfb_pid" 2>/dev/null
}

# One more try on a fresh X server only when the first could not be reached (it did not come up,
# or the station could not connect to it: atspi_run.py exits with 3). A fault of the station is
# never tried again.
for attempt in 1 2; do
  rm -rf "${output:?}"/*
  find "$station" -mindepth 1 ! -name StartupFile.cfg -delete
  if start_xvfb; then
    export DISPLAY=":$display_number"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    status=0
    dbus-run-session -- "$python" "$top/tests/e2e/atspi_run.py" "$bin/vantorel" "$station" "$output" || status=$?
    [ "$status" = 0 ] && exit 0
    if [ "$status" != 3 ]; then
      echo "atspi_test.sh: the run failed (exit $status); not tried again" >&2
      exit 1
    fi
  fi
  echo "atspi_test.sh: attempt $attempt could not reach the X server; its log:" >&2
  cat "$work/xvfb.log" >&2
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
exit 1
