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
# clean; a crash stops the script and leaves its input under build/fuzz/artifacts.
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"
FUZZ_WORK=$(mktemp -d)
trap 'rm -rf "$FUZZ_WORK"' EXIT
mkdir -p build/fuzz/artifacts
for fuzzer in build/fuzz/fuzz/*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  mkdir -p "$FUZZ_WORK/$name"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$FUZZ_WORK/$name/"
  "$fuzzer" -max_total_time=5 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$name-" "$FUZZ_WORK/$name"
done

# The tests run last, so that ctest's summary closes the output.
bash tools/headless.sh ctest --preset ci -j"$(nproc)"
