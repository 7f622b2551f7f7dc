#!/usr/bin/env bash
# Installs everything the station needs to build, run and test on Debian 12.
# Run as root on a fresh machine; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6serialport6 qt6-serialport-dev
  qt6-tools-dev qt6-tools-dev-tools libqt6uitools6 libqt6opengl6-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  # the review program writes its charts as SVG too
  qt6-svg-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-format ccache socat xvfb xauth fonts-dejavu-core
  libgl1-mesa-dev locales
  cups printer-driver-cups-pdf libcups2-dev poppler-utils fonts-liberation2
  # the Debian package, its manual pages and checks; the accessibility-bus test
  help2man man-db dpkg-dev appstream desktop-file-utils
  at-spi2-core python3-pyatspi dbus-daemon
  libmosquitto-dev mosquitto
  # the Modbus tests read the server with an independent client (tests only, not the product)
  libmodbus-dev
  # the statistics' independent check computes the same figures with numpy
  python3-numpy
)

export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: must run as root (it calls apt-get)" >&2
  exit 1
fi
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"

# A German locale, for the tests that check numbers keep their decimal point under a
# decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
