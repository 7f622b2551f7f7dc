#!/usr/bin/env bash
# The station with simulated sensors: installs the dependencies (as root), builds, starts two TCP
# and two serial sensors (pseudo-terminals) in the simulator, and starts the station from a demo
# program directory of its own (build/demo/program: copies of the programs and panel files, with
# a start-up configuration and a COM port map for the simulated sensors), ready for Run > Start.
# The station's own files in build/bin are never touched. The simulator stops when the station
# exits.
#
#   scripts/demo.sh                      the station's windows
#   scripts/demo.sh --headless           ten cycles recorded by the headless recorder, every reply
#                                        printed (also what runs when there is no display)
#   scripts/demo.sh --screenshots DIR    pictures of every window into DIR, taken at full load: eight
#                                        sensors (four more TCP sensors on slots 5 to 8), the TCP
#                                        ones sending 1000 replies a second, the serial ones as fast
#                                        as a 115200-baud line carries
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

pictures=""
headless=0
if [ "${1:-}" = "--screenshots" ]; then
  pictures=$(realpath -m "${2:?--screenshots needs a directory}")
elif [ "${1:-}" = "--headless" ]; then
  headless=1
elif [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show the station's windows on: running the headless recorder instead." >&2
  headless=1
fi

if [ "$(id -u)" -eq 0 ] && [ "${VANTOREL_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-deps.sh
fi
[ "${VANTOREL_SKIP_BUILD:-0}" = 1 ] || bash scripts/build.sh

bin=build/bin
demo=build/demo
# The station takes its start-up file and COM port map from the directory of its executable, so
# the demo runs copies of the programs from a directory of its own.
prog=$demo/program
rm -rf "$demo/output" "$prog"
mkdir -p "$demo/output" "$prog"
cp "$bin/vantorel-recorder" "$bin"/*.ui "$prog/"
[ ! -x "$bin/vantorel" ] || cp "$bin/vantorel" "$prog/"

sensors=(
  --tcp 0 --gf noise:5.0:0.3:1 --pp noise:1.2:0.2:4 --channels count --id "DEMO TCP SENSOR A"
  --tcp 0 --gf ramp:4.2:0.05 --pp const:0.8 --channels count --id "DEMO TCP SENSOR B"
  --pty --gf noise:12.0:0.6:2 --pp noise:2.0:0.3:5 --channels count --id "DEMO SERIAL SENSOR C"
  --pty --gf noise:3.3:0.15:3 --pp const:0.4 --channels count --id "DEMO SERIAL SENSOR D"
)
mode=1   # continuous interval recording, one cycle a second
if [ "$headless" = 1 ]; then
  mode=0   # ten counted cycles
fi
if [ -n "$pictures" ]; then
  mode=2
  # Triggered recording at full load: the charts fill within the second and roll on.
  sensors=(--rate 1000
    --tcp 0 --gf noise:5.0:0.3:1 --pp noise:1.2:0.2:4 --channels count --id "DEMO TCP SENSOR A"
    --tcp 0 --gf ramp:4.2:0.0001 --pp const:0.8 --channels count --id "DEMO TCP SENSOR B"
    --pty --gf noise:12.0:0.6:2 --pp noise:2.0:0.3:5 --channels count --id "DEMO SERIAL SENSOR C" --baud 115200
    --pty --gf noise:3.3:0.15:3 --pp const:0.4 --channels count --id "DEMO SERIAL SENSOR D" --baud 115200
    --tcp 0 --gf normal:48.0:1:6 --rate 40 --shift-after 150 --shift 1 --id "DEMO TCP SENSOR E"
            --tcp 0 --gf noise:20.0:0.4:7 --id "DEMO TCP SENSOR F"
            --tcp 0 --gf noise:7.5:0.5:8 --pp noise:1.0:0.1:9 --channels count --id "DEMO TCP SENSOR G"
            --tcp 0 --gf ramp:0.6:0.0001 --pp const:0.2 --id "DEMO TCP SENSOR H")
fi

# The simulator prints one line per sensor once it is ready: "tcp 127.0.0.1:PORT" or "pty DEVICE".
coproc SIM { exec "$bin/vantorel-sensorsim" --quiet "${sensors[@]}"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r -u "${SIM[0]}" _ tcp1
read -r -u "${SIM[0]}" _ tcp2
read -r -u "${SIM[0]}" _ pty1
read -r -u "${SIM[0]}" _ pty2
if [ -n "$pictures" ]; then
  read -r -u "${SIM[0]}" _ tcp5
  read -r -u "${SIM[0]}" _ tcp6
  read -r -u "${SIM[0]}" _ tcp7
  read -r -u "${SIM[0]}" _ tcp8
fi

# Serial sensors are reached by COM number; the demo program directory's map leads COM11/COM12 to
# them.
printf '[COM Ports]\r\nCOM11 = "%s"\r\nCOM12 = "%s"\r\n\r\n' "$pty1" "$pty2" > "$prog/ComPorts.cfg"

slot() {  # number name protocol comport ip port setvalue tolerance
  printf '[Sensor %s]\r\nSensorname = "%s"\r\nSensor Enable = 1\r\nEnable Reset = 1\r\n' "$1" "$2"
  printf 'Sensor Setvalue = %s\r\nSensor Tolerance = %s\r\n' "$7" "$8"
  printf 'Communication Protocol = %s\r\nCommunication Port = %s\r\nBaudrate = 4\r\n' "$3" "$4"
  printf 'IP Address = "%s"\r\nPort Number = "%s"\r\n\r\n' "$5" "$6"
}
{
  slot 1 "Tank A" 1 1 "${tcp1%:*}" "${tcp1##*:}" 5.0 0.5
  slot 2 "Tank B" 1 1 "${tcp2%:*}" "${tcp2##*:}" 5.0 0.5
  slot 3 "Line C" 0 11 "" 10001 12.0 1.0
  slot 4 "Line D" 0 12 "" 10001 3.3 0.1
  if [ -n "$pictures" ]; then
    slot 5 "Boiler E" 1 1 "${tcp5%:*}" "${tcp5##*:}" 48.0 4.0
    slot 6 "Dryer F" 1 1 "${tcp6%:*}" "${tcp6##*:}" 20.0 1.0
    slot 7 "Press G" 1 1 "${tcp7%:*}" "${tcp7##*:}" 7.5 0.6
    slot 8 "Oven H" 1 1 "${tcp8%:*}" "${tcp8##*:}" 1.0 0.5
  fi
  printf '[Product Parameters]\r\nEnable Parameter 1 = 1\r\nParameter 1 = "DEMO-7"\r\n'
  printf 'Enable Parameter 2 = 1\r\nParameter 2 = "Line 3"\r\n\r\n'
  printf '[Output File Configuration]\r\nSave data to file = 1\r\nOutput Directory = "%s"\r\n' "$root/$demo/output"
  printf 'File Extension = "dat"\r\nFilename Automatically = 1\r\nEnable Product Parameter 1 = 1\r\n'
  printf 'Save DATA6 to file = 1\r\nSave DATA7 to file = 1\r\nSave DATA8 to file = 1\r\nSave DATA9 to file = 1\r\n\r\n'
  printf '[Record Mode Configuration]\r\nSelect data recording mode = %s\r\n' "$mode"
  printf 'Select record time interval = 1\r\nSelect values to be recorded = 10\r\n\r\n'
} > "$demo/hand-written.cfg"
if [ -n "$pictures" ]; then
  # Capability and control charts on: sensor E's process shifts by 1 sigma after 150 readings,
  # so its control chart has flagged readings to show.
  printf '[Capability]\r\nEnabled = 1\r\n\r\n[Control Charts]\r\nEnabled = 1\r\nBaseline = 25\r\nRules = "N1,N2,N3,N5"\r\n' \
    > "$prog/Station.cfg"
fi
# The configuration tool writes the file in the station's own layout, every item in place.
"$bin/vantorel-config" normalize "$demo/hand-written.cfg" "$prog/StartupFile.cfg"

if [ -n "$pictures" ]; then
  mkdir -p "$pictures"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$prog/vantorel" --screenshots "$pictures"
  # The first page of each printout as a picture.
  for pdf in "$pictures"/printout-*.pdf; do
    [ -f "$pdf" ] || continue
    pdftoppm -png -r 75 -f 1 -l 1 -singlefile "$pdf" "${pdf%.pdf}"
    rm -f "$pdf"
    echo "${pdf%.pdf}.png"
  done
  exit 0
fi

if [ "$headless" = 1 ]; then
  echo "Recording 10 cycles from 4 simulated sensors; files go to $demo/output" >&2
  "$prog/vantorel-recorder" "$prog/StartupFile.cfg"
  ls -l "$demo/output" >&2
  exit 0
fi

echo "Station started with 4 simulated sensors (slots 1-4). Choose Run > Start to record;" >&2
echo "output files go to $demo/output. Close the window to end the demo." >&2
"$prog/vantorel"
