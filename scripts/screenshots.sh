#!/usr/bin/env bash
# Pictures of the station for the documentation: starts the demo sensors, lets the station record for
# a few seconds on the offscreen platform and saves PNG images of the main window (each display page)
# and of every configuration panel into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/demo.sh --screenshots docs/screenshots
