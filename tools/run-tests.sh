#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)"
bash tools/headless.sh ctest --preset default -j"$(nproc)"
