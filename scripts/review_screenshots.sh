#!/usr/bin/env bash
# Pictures of the review window for the documentation: a demo run of two slots, opened in the window
# on the offscreen platform, zoomed to a box and measured with both cursors by mouse input, saved as
# PNG into docs/screenshots/ (review-window.png, review-cursors.png, review-chart-export.png).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${VANTOREL_SKIP_BUILD:-0}" = 1 ] || cmake --build build --target review-screenshots --parallel 2 >/dev/null
QT_QPA_PLATFORM=offscreen build/bin/review-screenshots docs/screenshots
