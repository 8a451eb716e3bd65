#!/usr/bin/env bash
# Builds and starts the simulated fleet server on loopback. Arguments go to the server
# (see --help); without any it serves 50 units over plain HTTP on a free port.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)" --target fleet-sim-server
exec build/default/bin/fleet-sim-server "$@"
