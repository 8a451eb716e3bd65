#!/usr/bin/env bash
# Runs every fuzz target for a while, a few at once, each from its seeds (fuzz/corpus/<target>,
# or fuzz/corpus/replies for a reply reader without seeds of its own) and what its earlier runs
# kept, then prints each target's executions, rate and crashes. A crash, a time-out or a leak
# stops that target and leaves its input in build/fuzz/artifacts/; the script then fails.
#
#   bash tools/fuzz.sh --minutes 10          # the whole run takes about ten minutes
#   bash tools/fuzz.sh --seconds 30 --jobs 2 # each target for 30 s, two at once
#   bash tools/fuzz.sh --minutes 2 reply-Unit input-deeplink
#
# --minutes N shares N minutes of the machine between the targets (each gets N x jobs / targets
# minutes, at least 10 s); --seconds S gives each target S seconds. --jobs J (default: the cores,
# at most 4) runs J targets at once. --preset P takes the targets of another build (fuzz-long:
# optimised, for long runs); --build configures and builds that preset first.
# --keep keeps what each run finds in build/fuzz/corpus/<target> for the next run (the tree's
# seeds stay as they are); without it the run works on a copy that is thrown away.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="" seconds="" jobs="" build=0 keep=0 preset=fuzz targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --preset) preset=$2; shift 2 ;;
    --build) build=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 64 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ -n "$jobs" ] || { jobs=$(nproc); [ "$jobs" -le 4 ] || jobs=4; }

if [ "$build" = 1 ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
fi
bin=build/$preset/fuzz
if [ ${#targets[@]} -eq 0 ]; then
  for path in "$bin"/*; do
    [ -f "$path" ] && [ -x "$path" ] && targets+=("$(basename "$path")")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no targets in $bin (build the fuzz preset, or pass --build)" >&2; exit 1; }

if [ -z "$seconds" ]; then
  [ -n "$minutes" ] || minutes=1
  seconds=$(( minutes * 60 * jobs / ${#targets[@]} ))
  [ "$seconds" -ge 10 ] || seconds=10
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/artifacts "$work/logs"

run_one() {
  local name=$1 corpus seeds
  if [ "$keep" = 1 ]; then corpus=build/fuzz/corpus/$name; else corpus=$work/corpus/$name; fi
  mkdir -p "$corpus"
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || [[ "$name" != reply-* ]] || seeds=fuzz/corpus/replies
  # The entropic schedule's bookkeeping of rare features costs more than the readers themselves
  # (three quarters of the time, ten times fewer executions): the plain schedule is used.
  local options=(-max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -entropic=0 -artifact_prefix="build/fuzz/artifacts/$name-")
  [ -f fuzz/json.dict ] && options+=(-dict=fuzz/json.dict)
  if [ -d "$seeds" ]; then
    "$bin/$name" "${options[@]}" "$corpus" "$seeds" >"$work/logs/$name.log" 2>&1
  else
    "$bin/$name" "${options[@]}" "$corpus" >"$work/logs/$name.log" 2>&1
  fi
}

echo "fuzz.sh: ${#targets[@]} targets, ${seconds} s each, ${jobs} at once"
failed=()
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( run_one "$name" || { echo "$name" >>"$work/failed"; } ) &
  running=$((running + 1))
done
wait

stat_of() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }
total=0
printf '%-34s %12s %10s %8s\n' target executions "exec/s" crashes
for name in "${targets[@]}"; do
  log=$work/logs/$name.log
  units=$(stat_of number_of_executed_units "$log"); rate=$(stat_of average_exec_per_sec "$log")
  crashes=0
  if grep -qx "$name" "$work/failed" 2>/dev/null; then
    crashes=1
    failed+=("$name")
  fi
  printf '%-34s %12s %10s %8s\n' "$name" "${units:-?}" "${rate:-?}" "$crashes"
  total=$((total + ${units:-0}))
done
echo "fuzz.sh: $total executions over the suite"
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "== $name =="
    grep -E "ERROR|SUMMARY|Test unit written|artifact" "$work/logs/$name.log" | head -20
  done
  echo "fuzz.sh: ${#failed[@]} target(s) failed; inputs in build/fuzz/artifacts/"
  exit 1
fi
