#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the servers the tests need
# and runs the whole suite through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
HA_WITH_TEST_SERVERS=1 scripts/install-deps.sh
scripts/install-test-locale.sh de_DE.UTF-8
scripts/build.sh -DHA_BUILD_TESTS=ON -DHA_BUILD_BENCH=ON
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
