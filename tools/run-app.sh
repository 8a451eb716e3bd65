#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it. Extra arguments go to the app (see
# --help). With --demo the simulated fleet server is built too: the app starts it on a free
# loopback port (HTTPS with a certificate made at its start) and signs in to it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
targets=(--target nexolt-fleet)
for argument in "$@"; do
  [ "$argument" = "--demo" ] && targets+=(--target fleet-sim-server)
done
cmake --build --preset default -j"$(nproc)" "${targets[@]}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the app runs offscreen (pass --screenshot FILE to see it)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/default/bin/nexolt-fleet "$@"
