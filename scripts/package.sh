#!/usr/bin/env bash
# Builds the Debian package of the station: configures and builds build/ (or VANTOREL_BUILD_DIR)
# as scripts/build.sh does, then runs cpack there. Prints the path of the package on its last line.
# Further arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VANTOREL_BUILD_DIR:-build}
bash scripts/build.sh -DVANTOREL_MAN_PAGES=ON "$@"
rm -f "$build_dir"/vantorel_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
package=$(ls "$build_dir"/vantorel_*.deb)
dpkg-deb --info "$package" | sed -n '/Package:/,$p' >&2
echo "$(cd "$(dirname "$package")" && pwd)/$(basename "$package")"
