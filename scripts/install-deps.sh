#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev libqt6opengl6-dev libqt6charts6-dev libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-odbc
  libftdi1-dev libudev-dev libcpp-httplib-dev nlohmann-json3-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  # "Arial" on the web page's drawn pictures: Liberation Sans has its metrics.
  fonts-liberation
)
if [[ "${HA_WITH_TEST_SERVERS:-0}" == 1 ]]; then
  PACKAGES+=(xvfb locales python3-aiosmtpd openssl systemd desktop-file-utils)
  # The web page in a real browser; the web benchmark's load generator and reference server.
  PACKAGES+=(chromium wrk nginx-light)
  # The generated page driven in chromium by a small script over the DevTools pipe.
  PACKAGES+=(nodejs)
  # The storage tests' private MariaDB server and the ODBC drivers (SQLite, FreeTDS).
  PACKAGES+=(mariadb-server libsqliteodbc tdsodbc)
  # 1-Wire: independent DS2480B drivers that check the simulated adapter, and a
  # real owserver (with its command-line tools) for the network back-end.
  PACKAGES+=(digitemp owserver ow-shell)
  # The Debian package's check.
  PACKAGES+=(lintian)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
