#!/usr/bin/env bash
# Runs one user flow (a script beside this one) against the real program on a display of its own.
# A missing package is a fault of the machine's set-up (tools/install-deps.sh installs them).
# Usage: run-flow.sh FLOW_SCRIPT PROGRAM SIM_SERVER OUT_DIR
set -euo pipefail
script=$1
export FLOW_APP=$2 FLOW_SERVER=$3 FLOW_OUT=$4

python=$(bash "$(dirname "$0")/../atspi-python.sh")
for tool in Xvfb xdotool dbus-daemon dbus-send gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done
[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] ||
  { echo "at-spi2-core is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
# The source tree stays clean: no compiled driver beside it.
export PYTHONDONTWRITEBYTECODE=1
exec "$python" "$script"
