#!/usr/bin/env bash
# Runs the end-to-end cases of what a screen reader meets: on a real X server (Qt's AT-SPI
# bridge needs xcb), with the accessibility bus started on the session bus the run already
# has (tools/headless.sh gives it one) and Qt's bridge on whatever the desktop says.
# A missing package is a fault of the machine's set-up (tools/install-deps.sh installs them)
# and fails; only an accessibility bus that cannot start skips (exit 77).
# Usage: accessibility-on-x.sh TEST_PROGRAM [gtest arguments]
set -euo pipefail
program=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

python=$(bash "$here/../atspi-python.sh")
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] ||
  { echo "at-spi2-core is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no session bus: run under tools/headless.sh" >&2; exit 1; }

# The bus launcher is started on demand by the session bus; asking for its address starts it
# (and the registry) before the program looks for it.
if ! reply=$(dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress 2>&1); then
  echo "SKIPPED: the accessibility bus cannot start on this machine: $reply" >&2
  exit 77
fi

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export FLEET_ATSPI_PYTHON="$python" FLEET_ATSPI_DUMP="$here/atspi-dump.py"
# A display number apart from the other X cases', which may start at the same moment.
exec xvfb-run -a -n 140 -s "-screen 0 1920x1200x24" "$program" "$@"
