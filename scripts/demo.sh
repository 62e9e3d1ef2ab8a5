#!/usr/bin/env bash
# Installs what is missing, builds, and runs the controller on simulated hardware.
# Extra arguments go to the program (e.g. --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
HA_BUILD_ARGS=(-DHA_BUILD_TESTS=OFF -DHA_BUILD_BENCH=OFF)
scripts/install-deps.sh
scripts/build.sh "${HA_BUILD_ARGS[@]}"
exec build/src/app/homeautomation --demo "$@"
