#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it. Extra arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)" --target nexolt-fleet
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the app runs offscreen (pass --screenshot FILE to see it)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/default/bin/nexolt-fleet "$@"
