#!/usr/bin/env bash
# Installs, builds, starts four simulated sensors (two over TCP, two over pseudo-terminals) and
# records ten cycles from them with the headless recorder, printing every reply.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ] && [ "${VANTOREL_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-deps.sh
fi
[ "${VANTOREL_SKIP_BUILD:-0}" = 1 ] || bash scripts/build.sh

bin=build/bin
demo=build/demo
mkdir -p "$demo/output"

# The simulator prints one line per sensor once it is ready: "tcp 127.0.0.1:PORT" or "pty DEVICE".
coproc SIM { exec "$bin/vantorel-sensorsim" --quiet \
  --tcp 0 --gf noise:5.0:0.3:1 --id "DEMO TCP SENSOR A" \
  --tcp 0 --gf ramp:4.2:0.1 --id "DEMO TCP SENSOR B" \
  --pty --gf noise:12.0:0.5:2 --id "DEMO SERIAL SENSOR C" \
  --pty --gf const:3.3 --id "DEMO SERIAL SENSOR D"; }
trap 'kill "$SIM_PID" 2>/dev/null || true' EXIT
read -r -u "${SIM[0]}" _ tcp1
read -r -u "${SIM[0]}" _ tcp2
read -r -u "${SIM[0]}" _ pty1
read -r -u "${SIM[0]}" _ pty2

# Serial sensors are reached by COM number; the program directory's map leads COM11/COM12 to them.
printf '[COM Ports]\r\nCOM11 = "%s"\r\nCOM12 = "%s"\r\n\r\n' "$pty1" "$pty2" > "$bin/ComPorts.cfg"

slot() {  # number name protocol comport ip port setvalue tolerance
  printf '[Sensor %s]\r\nSensorname = "%s"\r\nSensor Enable = 1\r\nEnable Reset = 1\r\n' "$1" "$2"
  printf 'Sensor Setvalue = %s\r\nSensor Tolerance = %s\r\n' "$7" "$8"
  printf 'Communication Protocol = %s\r\nCommunication Port = %s\r\nBaudrate = 4\r\n' "$3" "$4"
  printf 'IP Address = "%s"\r\nPort Number = "%s"\r\n\r\n' "$5" "$6"
}
{
  slot 1 "Tank A" 1 1 "${tcp1%:*}" "${tcp1##*:}" 5.0 0.5
  slot 2 "Tank B" 1 1 "${tcp2%:*}" "${tcp2##*:}" 5.0 0.5
  slot 5 "Line C" 0 11 "" 10001 12.0 1.0
  slot 6 "Line D" 0 12 "" 10001 3.0 0.2
  printf '[Product Parameters]\r\nEnable Parameter 1 = 1\r\nParameter 1 = "DEMO-7"\r\n\r\n'
  printf '[Output File Configuration]\r\nSave data to file = 1\r\nOutput Directory = "%s"\r\n' "$(pwd)/$demo/output"
  printf 'File Extension = "dat"\r\nFilename Automatically = 1\r\nEnable Product Parameter 1 = 1\r\n'
  printf 'Save DATA6 to file = 1\r\nSave DATA7 to file = 1\r\nSave DATA9 to file = 1\r\n\r\n'
  printf '[Record Mode Configuration]\r\nSelect data recording mode = 0\r\n'
  printf 'Select record time interval = 1\r\nSelect values to be recorded = 10\r\n\r\n'
} > "$demo/hand-written.cfg"
"$bin/vantorel-config" normalize "$demo/hand-written.cfg" "$demo/demo.cfg"

echo "Recording 10 cycles from 4 simulated sensors; files go to $demo/output" >&2
"$bin/vantorel-recorder" --overwrite "$demo/demo.cfg"
echo "Output files:" >&2
ls -l "$demo/output" >&2
