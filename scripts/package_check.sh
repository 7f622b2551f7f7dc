#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, checks the installed
# programs (help, version, manual pages, desktop entry, AppStream data, the station directory, a
# recording against the simulator, the end-to-end run through the accessibility bus) and removes
# it again. Needs root (apt-get); skipped with a message otherwise, except in CI (CI=true), which
# runs as root: there it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
if [ "$(id -u)" -ne 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "package_check.sh: FAIL: installing a package needs root, and CI runs as root" >&2
    exit 1
  fi
  echo "package_check.sh: skipped (installing a package needs root)" >&2
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive

package=$(bash scripts/package.sh | tail -n 1)
echo "package_check.sh: installing $package" >&2

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
  if dpkg -s vantorel >/dev/null 2>&1; then
    apt-get remove -y vantorel >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
check() {  # description command...
  local what=$1
  shift
  if ! "$@"; then
    echo "package_check.sh: FAIL: $what" >&2
    exit 1
  fi
  echo "package_check.sh: ok: $what" >&2
}

# The faces the printouts name come with the package, not by chance from the build machine.
check "the package depends on fonts-liberation2" \
  bash -c "dpkg-deb -f '$package' Depends | tr ',' '\n' | grep -qx ' *fonts-liberation2'"

apt-get install -y "$package" >/dev/null

for program in vantorel vantorel-recorder vantorel-config vantorel-sensorsim vantorel-review; do
  check "$program is installed in /usr/bin" test -x "/usr/bin/$program"
  check "$program --version" sh -c "QT_QPA_PLATFORM=offscreen /usr/bin/$program --version | head -n 1 | grep -qx '$program [0-9.]*'"
  page=$(dpkg -L vantorel | grep "/man1/$program.1.gz$" || true)
  check "manual page of $program" test -s "$page"
  check "man $program finds the page" test "$(man -w "$program")" = "$page"
  check "man $program shows --help and --version" sh -c "man -l '$page' 2>/dev/null | grep -q -- '--help' && man -l '$page' 2>/dev/null | grep -q -- '--version'"
done
check "vantorel-config --help" sh -c '/usr/bin/vantorel-config --help | grep -q "vantorel-config show FILE"'
check "panel files in /usr/share/vantorel" test -s /usr/share/vantorel/VantorelV46.ui
check "the desktop entry" desktop-file-validate /usr/share/applications/vantorel.desktop
check "the review's desktop entry" desktop-file-validate /usr/share/applications/vantorel-review.desktop
check "vantorel-review --help names the window" sh -c '/usr/bin/vantorel-review --help | grep -q "the review window opens"'
check "the icon" test -s /usr/share/icons/hicolor/scalable/apps/vantorel.svg
check "AppStream data without errors" sh -c \
  '! appstreamcli validate --no-net /usr/share/metainfo/vantorel.metainfo.xml | grep -q "^E:"'
check "README and LICENSE" test -s /usr/share/doc/vantorel/README.md -a -s /usr/share/doc/vantorel/LICENSE

# An installed program keeps its files in the user's data directory unless told otherwise.
home="$work/home"
mkdir -p "$home"
dirs=$(env -u VANTOREL_STATION_DIR -u XDG_DATA_HOME HOME="$home" /usr/bin/vantorel-config dirs)
check "the default station directory" grep -qx "station directory: $home/.local/share/vantorel (the user's data directory)" <<<"$dirs"
check "panels from the data directory" grep -qx "panel files:       /usr/share/vantorel" <<<"$dirs"

# A counted recording against the simulator; the output goes to the station directory, which the
# first start creates.
coproc SIM { exec /usr/bin/vantorel-sensorsim --quiet --tcp 0; }
sim_pid=$SIM_PID
read -r -u "${SIM[0]}" _ tcp1
{
  printf '[Sensor 1]\r\nSensorname = "Tank A"\r\nSensor Enable = 1\r\n'
  printf 'Communication Protocol = 1\r\nIP Address = "%s"\r\nPort Number = "%s"\r\n\r\n' "${tcp1%:*}" "${tcp1##*:}"
  printf '[Output File Configuration]\r\nSave data to file = 1\r\nOutput Directory = ""\r\n'
  printf 'File Extension = "dat"\r\nFilename Automatically = 1\r\nSave DATA6 to file = 1\r\n\r\n'
  printf '[Record Mode Configuration]\r\nSelect data recording mode = 0\r\n'
  printf 'Select record time interval = 1\r\nSelect values to be recorded = 3\r\n\r\n'
} > "$work/run.cfg"
env -u VANTOREL_STATION_DIR -u XDG_DATA_HOME HOME="$home" /usr/bin/vantorel-recorder "$work/run.cfg" >"$work/replies.txt"
check "the recorder printed three replies" test "$(wc -l <"$work/replies.txt")" -eq 3
check "the output file is in the created station directory" \
  sh -c "ls '$home/.local/share/vantorel/' | grep -q '\.dat$'"
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=

# The review program on that file: its statistics and a picture headless, and its window.
recorded=$(ls "$home/.local/share/vantorel/"*.dat | head -n 1)
/usr/bin/vantorel-review --stats "$recorded" >"$work/stats.txt"
check "vantorel-review --stats counts the three readings" \
  sh -c "sed -n 2p '$work/stats.txt' | cut -f 2 | grep -qx 3"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/vantorel-review --export "$work/chart.png" \
  --size 800x450 "$recorded"
check "vantorel-review --export draws a PNG of 800x450 without a display" \
  python3 -c "import struct, sys; d = open(sys.argv[1], 'rb').read(24); sys.exit(d[:8] != b'\\x89PNG\\r\\n\\x1a\\n' or struct.unpack('>II', d[16:24]) != (800, 450))" "$work/chart.png"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/vantorel-review --export "$work/chart.svg" "$recorded"
check "vantorel-review --export writes the SVG with the chart's title" grep -q 'Tank A: GF' "$work/chart.svg"
QT_QPA_PLATFORM=offscreen VANTOREL_REVIEW_OPENED="$work/opened.txt" /usr/bin/vantorel-review "$recorded"
check "the review window opens the file" grep -q "	3	0\$" "$work/opened.txt"

bash "$top/scripts/atspi_test.sh" /usr/bin
echo "package_check.sh: ok: the run through the accessibility bus" >&2

apt-get remove -y vantorel >/dev/null
check "the package is removed" test ! -e /usr/bin/vantorel -a ! -e /usr/share/vantorel
echo "package_check.sh: all checks passed" >&2
