#!/usr/bin/env bash
# The station's main job with simulated sensors. Until the windows are in place this is the
# headless recorder's demo.
exec bash "$(dirname "$0")/demo-headless.sh" "$@"
