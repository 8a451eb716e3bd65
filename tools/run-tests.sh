#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

# Every include runs down the layers; the check proves first that it refuses planted faults.
python3 tools/check-layers.py --self-test
python3 tools/check-layers.py
# The widget tests deliver input as the window system does and hold none of the app's screens.
python3 tools/check-test-input.py --self-test
python3 tools/check-test-input.py
# The ci preset builds the app and the tests (not the benchmarks) for a cold cache on few cores:
# unity batches at -O1 without debug info. Its Qt-free libraries, at -Og, are checked by the address
# and undefined-behaviour sanitizers, whose runtime every program links: the tests below run the
# checked core under the views too. Develop and measure with the default preset; the asan preset
# checks the views as well.
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"

# The libFuzzer targets build while the tests run, at the lowest priority: the tests spend
# most of their time waiting (on the simulated servers, polls, timers and animations), and the
# build takes only the processor time they leave. One after the other, the two took some nine
# minutes more on two cores. Its output goes to a file, so that the tests' stays readable.
cmake --preset fuzz
fuzz_log=build/fuzz/build.log
nice -n 19 cmake --build --preset fuzz -j"$(nproc)" >"$fuzz_log" 2>&1 &
fuzz_build=$!

tests=0
rm -f build/ci/rerun.log
bash tools/headless.sh ctest --preset ci -j"$(nproc)" --output-on-failure 2>&1 | tee build/ci/tests.log || tests=$?
# A test that failed is run once more, on its own. One that passes then is still listed at the end
# as failing once (a flake to mend, not hidden); one that fails twice fails the run.
flaky=""
if [ "$tests" -ne 0 ] && grep -q 'tests failed out of' build/ci/tests.log; then
  flaky=$(sed -n '/The following tests FAILED:/,$p' build/ci/tests.log | grep -E '^[[:space:]]+[0-9]+ - ' || true)
  echo
  echo "run-tests.sh: running the failed tests once more"
  if bash tools/headless.sh ctest --preset ci --rerun-failed -j"$(nproc)" --output-on-failure 2>&1 | tee build/ci/rerun.log; then
    tests=0
  else
    flaky=""
  fi
fi

if ! wait "$fuzz_build"; then
  tail -n 60 "$fuzz_log"
  echo "run-tests.sh: the fuzz build failed (the whole log: $fuzz_log)" >&2
  exit 1
fi
# A brief run of every libFuzzer target from a copy of its seed corpus, so the tree stays
# clean; a crash fails the script and leaves its input under build/fuzz/artifacts.
bash tools/fuzz.sh --seconds 2 --jobs "$(nproc)"

# ctest's summary (and the list of failed tests) closes the output.
echo
sed -n '/tests passed, /,$p' build/ci/tests.log
if [ -n "$flaky" ]; then
  echo
  echo "run-tests.sh: these failed once and passed when run again (flaky; the first output is in build/ci/tests.log):"
  echo "$flaky"
elif [ -f build/ci/rerun.log ] && [ "$tests" -ne 0 ]; then
  echo
  echo "run-tests.sh: failed again when run once more:"
  sed -n '/tests passed, /,$p' build/ci/rerun.log
fi
exit "$tests"
