#!/usr/bin/env bash
# Generates a locale the tests run under (e.g. de_DE.UTF-8, whose decimal
# separator is ","), when the system does not have it yet.
set -euo pipefail
locale_name="${1:?usage: install-test-locale.sh NAME.UTF-8}"
short="$(echo "${locale_name}" | sed 's/\.UTF-8$/.utf8/I')"
if locale -a 2>/dev/null | grep -qix "${short}"; then
  exit 0
fi
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Generating locale ${locale_name}"
if [[ -f /etc/locale.gen ]] && grep -q "^# *${locale_name} UTF-8" /etc/locale.gen; then
  $SUDO sed -i "s/^# *${locale_name} UTF-8/${locale_name} UTF-8/" /etc/locale.gen
elif ! grep -q "^${locale_name} UTF-8" /etc/locale.gen 2>/dev/null; then
  echo "${locale_name} UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
fi
$SUDO locale-gen >/dev/null
