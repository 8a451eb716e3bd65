#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

# Every include runs down the layers; the check proves first that it refuses planted faults.
python3 tools/check-layers.py --self-test
python3 tools/check-layers.py
# The ci preset builds the app and the tests (not the benchmarks) for a cold cache on few cores:
# unity batches at -O1 without debug info. Its Qt-free libraries are checked by the address and
# undefined-behaviour sanitizers, whose runtime every program links: the tests below run the
# checked core under the views too. Develop and measure with the default preset; the asan preset
# checks the views as well.
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"

# A brief run of every libFuzzer target from a copy of its seed corpus, so the tree stays
# clean; a crash fails the script and leaves its input under build/fuzz/artifacts.
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"
bash tools/fuzz.sh --seconds 2 --jobs "$(nproc)"

# The tests run last, so that ctest's summary closes the output.
bash tools/headless.sh ctest --preset ci -j"$(nproc)"
