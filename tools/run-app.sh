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
# As root the web engine of the sign-in page starts only with its sandbox off (it would end
# the app otherwise), as it does for the tests.
if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  echo "Running as root: the web sign-in page runs without the web engine's sandbox." >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec build/default/bin/nexolt-fleet "$@"
