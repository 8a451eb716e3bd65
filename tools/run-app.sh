#!/usr/bin/env bash
# Builds and starts the app. With --demo it also builds the simulated fleet server, which the
# app starts on a free loopback port (HTTPS with a certificate made at its start) and signs in
# to, so a live fleet shows in one command. Other arguments go to the app (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
targets=(--target nexolt-fleet)
for argument in "$@"; do
  [ "$argument" = "--demo" ] && targets+=(--target fleet-sim-server)
done
cmake --build --preset default -j"$(nproc)" "${targets[@]}"
exec build/default/bin/nexolt-fleet "$@"
