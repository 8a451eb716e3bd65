#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

# Every include runs down the layers; the check proves first that it refuses planted faults.
python3 tools/check-layers.py --self-test
python3 tools/check-layers.py
# The ci preset builds the app and the tests (not the benchmarks) for a cold cache on few cores:
# unity batches at -O1 without debug info. Develop and measure with the default preset.
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"

# A brief run of every libFuzzer target from a copy of its seed corpus, so the tree stays
# clean; a crash fails the script and leaves its input under build/fuzz/artifacts.
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"
bash tools/fuzz.sh --seconds 2 --jobs "$(nproc)"

# The Qt-free libraries and their tests again with address and undefined-behaviour
# sanitizers; the full asan preset (the views too) is too slow for every change.
cmake --preset asan-core
cmake --build --preset asan-core -j"$(nproc)"
bash tools/headless.sh ctest --preset asan-core -j"$(nproc)"

# The tests run last, so that ctest's summary closes the output.
bash tools/headless.sh ctest --preset ci -j"$(nproc)"
