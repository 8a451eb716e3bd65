#!/usr/bin/env bash
# Measures the whole app on a live simulated fleet: it starts the app in demo mode on a virtual
# X display (Xvfb) against the simulated fleet server with the given number of units, all of them
# monitored and grouped on the map, waits until the map shows them and the app settles, then
# reads the app's processor time, resident memory and threads from /proc over the given time.
#
#   bash tools/measure-app.sh [--units N] [--seconds S] [--settle S] [--no-build] [--tabs]
#                             [--server-args "ARGS"] [--profile FILE]
#
# --units N     fleet size, all monitored (default 10000)
# --seconds S   how long the processor time is counted (default 100)
# --settle S    how long after the map shows the units the count starts (default 30)
# --no-build    use build/default as it is
# --tabs        open every tab once (Ctrl+1 … Ctrl+9) before counting, back on the map
# --server-args more options of the simulated server, as one word ("--local-names
#               --escape-non-ascii": a server that escapes the units' non-ASCII names)
# --profile F   records where the app spends its processor time over the counted time with
#               perf (sampled call stacks, `perf report -i F`); the sampling costs a little, so
#               the figures of such a run are not for quoting
#
# It prints the time from the sign-in reply to the map showing the units, the processor time
# as a share of one core, the peak and final resident memory, the thread count and how long
# the app takes to quit.
set -euo pipefail
cd "$(dirname "$0")/.."

units=10000
seconds=100
settle=30
build=1
tabs=0
serverArgs=""
profile=""
while [ $# -gt 0 ]; do
  case "$1" in
    --units) units="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    --tabs) tabs=1; shift ;;
    --server-args) serverArgs="$2"; shift 2 ;;
    --profile) profile="$(realpath -m "$2")"; shift 2 ;;
    *) echo "measure-app: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j"${JOBS:-4}" --target nexolt-fleet fleet-sim-server >/dev/null
fi
app=build/default/bin/nexolt-fleet
server=build/default/bin/fleet-sim-server
for program in "$app" "$server"; do
  [ -x "$program" ] || { echo "measure-app: $program is not built" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "measure-app: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 1; }
done

RT=$(mktemp -d)
chmod 700 "$RT"
export XDG_RUNTIME_DIR="$RT" XDG_DATA_HOME="$RT/data" XDG_CACHE_HOME="$RT/cache" \
       XDG_CONFIG_HOME="$RT/config" XDG_STATE_HOME="$RT/state" HOME="$RT/home"
mkdir -p "$HOME"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$RT"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to the pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$RT/xvfb.log" 2>&1 &
XVFB_PID=$!
read -r -t 10 display <&3 || { echo "measure-app: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb

# The demo starts the simulated server through this, with the fleet asked for.
cat >"$RT/sim-server" <<EOF
#!/bin/sh
exec "$(pwd)/$server" --units $units --monitored $units --group-units $serverArgs "\$@"
EOF
chmod +x "$RT/sim-server"
export FLEET_SIM_SERVER="$RT/sim-server"

# The map tab first, so that the app opens on it (the simulated server's user is 1001).
mkdir -p "$XDG_CONFIG_HOME/nexolt-fleet-demo"
# What's new of this version (0.1.0) was seen, or it would cover the map.
echo '{"0.1.0": true, "AppInfo.tabOrderKey_1001": [1, 0, 2, 3, 4, 5, 7, 8, 6]}' >"$XDG_CONFIG_HOME/nexolt-fleet-demo/user-defaults.json"

[ -z "$profile" ] || command -v perf >/dev/null || { echo "measure-app: perf is missing" >&2; exit 1; }
export UNITS="$units" SECONDS_COUNTED="$seconds" SETTLE="$settle" TABS="$tabs" APP="$(pwd)/$app" PROFILE="$profile"
export FLEET_KEYRING_PASSWORD="measure-keyring"
dbus-run-session -- bash -c '
set -euo pipefail
printf %s "$FLEET_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >"$XDG_RUNTIME_DIR/keyring.env"
unset FLEET_KEYRING_PASSWORD
log="$XDG_RUNTIME_DIR/app.log"
"$APP" --demo >"$log" 2>&1 &
pid=$!
# Ended as a session ends it, and timed; one that has not ended a minute later is killed, so
# that a measurement never waits on an app that did not quit.
stop() {
  local asked
  asked=$(date +%s.%N)
  kill $pid 2>/dev/null || return 0
  for _ in $(seq 600); do
    if ! kill -0 $pid 2>/dev/null; then
      awk -v asked="$asked" -v now="$(date +%s.%N)" "BEGIN { printf \"quit: %.1f s after SIGTERM\n\", now - asked }"
      return 0
    fi
    sleep 0.1
  done
  echo "measure-app: the app did not quit 60 s after SIGTERM; killed" >&2
  kill -9 $pid 2>/dev/null || true
}
trap "stop; wait $pid 2>/dev/null || true" EXIT

ticks=$(getconf CLK_TCK)
cpu() { awk "{ print \$14 + \$15 }" "/proc/$pid/stat"; }
rss() { awk "/^VmRSS/ { print \$2 }" "/proc/$pid/status"; }
hwm() { awk "/^VmHWM/ { print \$2 }" "/proc/$pid/status"; }
threads() { awk "/^Threads/ { print \$2 }" "/proc/$pid/status"; }
# The app logs to standard error or, where a journal runs, there; always to its own files.
logs() { cat "$log" "$XDG_STATE_HOME"/*/logs/*.log 2>/dev/null || true; }
stamp() { date -d "$(logs | sed -n "s/^\[\([0-9-]* [0-9:.]*\)\].*$1.*/\1/p" | head -1)" +%s.%N 2>/dev/null; }

# The sign-in reply and the first drawing of the whole fleet, from the app log. Should the app
# not open on the map tab, it is found by its shortcut.
mapTab=""
asked=""
# A map that does not group yet asks once to let it group: the answer is yes, its one button,
# in the middle of the map of the window as it first opens (1280×800). The question comes with
# the first drawing of the fleet, so it is looked for before that drawing ends the wait below,
# and once more after it: an alert left open would keep every other tab from opening.
answer() {
  if [ -z "$asked" ] && logs | grep -q "map: asking to group"; then
    asked=1
    sleep 1
    window=$(xdotool search --onlyvisible --name "Nexolt Fleet" | head -1)
    xdotool mousemove --window "$window" 629 388 click 1 || true
  fi
}
for _ in $(seq 240); do
  kill -0 $pid 2>/dev/null || { echo "measure-app: the app ended"; tail -20 "$log"; exit 1; }
  answer
  logs | grep -q "map: $UNITS units shown" && break
  if [ -z "$mapTab" ] && logs | grep -q "tab shown: Map"; then
    mapTab=1
    window=$(xdotool search --onlyvisible --name "Nexolt Fleet" | head -1)
  elif [ -z "$mapTab" ] && logs | grep -q "tab shown"; then
    window=$(xdotool search --onlyvisible --name "Nexolt Fleet" | head -1)
    for key in 1 2 3 4 5 6 7 8 9; do
      xdotool windowfocus --sync "$window" key --clearmodifiers "ctrl+$key"
      sleep 1
      if logs | grep "tab shown" | tail -1 | grep -q "tab shown: Map"; then mapTab=$key; break; fi
    done
    [ -n "$mapTab" ] || { echo "measure-app: no map tab found"; exit 1; }
  fi
  sleep 0.5
done
for _ in 1 2 3 4 5 6; do [ -n "$asked" ] && break; answer; sleep 0.5; done
# A map that never draws the fleet is reported, and the rest is still measured from the map tab.
if ! logs | grep -q "map: $UNITS units shown"; then
  echo "measure-app: the map never showed $UNITS units (counted from the map tab instead)"
  logs | grep -q "tab shown: Map" || { logs | grep -v "Sending request" | tail -40; exit 1; }
fi
# A small fleet can be drawn before the loop above sees the tab that shows it: the window and
# the shortcut of the map tab, which opening every tab needs, are found here then.
[ -n "${window:-}" ] || window=$(xdotool search --onlyvisible --name "Nexolt Fleet" | head -1)
if [ "$TABS" = 1 ] && [ -z "$mapTab" ]; then
  if logs | grep "tab shown" | tail -1 | grep -q "tab shown: Map"; then mapTab=1; fi
  [ -n "$mapTab" ] || { echo "measure-app: no map tab found"; exit 1; }
fi
signed=$(stamp "Login success")
shown=$(stamp "map: $UNITS units shown")
sleep "$SETTLE"
if [ "$TABS" = 1 ]; then
  for key in 1 2 3 4 5 6 7 8 9; do xdotool windowfocus --sync "$window" key --clearmodifiers "ctrl+$key"; sleep 2; done
  xdotool windowfocus --sync "$window" key --clearmodifiers "ctrl+$mapTab"; sleep 5
fi
start=$(cpu); startThreads=$(threads); peakThreads=$startThreads
begin=$(date +%s.%N)
if [ -n "$PROFILE" ]; then
  perf record -q -F 999 --call-graph dwarf -p $pid -o "$PROFILE" -- sleep "$SECONDS_COUNTED" >/dev/null 2>&1 &
  profiler=$!
fi
for _ in $(seq "$SECONDS_COUNTED"); do
  sleep 1
  now=$(threads); [ "$now" -gt "$peakThreads" ] && peakThreads=$now
done
end=$(date +%s.%N)
used=$(( $(cpu) - start ))
[ -z "$PROFILE" ] || wait $profiler
awk -v used="$used" -v ticks="$ticks" -v begin="$begin" -v end="$end" -v signed="$signed" -v shown="$shown" \
    -v rss="$(rss)" -v hwm="$(hwm)" -v threads="$peakThreads" -v units="$UNITS" "BEGIN {
  printf \"units %d\n\", units
  if (signed != \"\" && shown != \"\" && shown > signed) printf \"sign-in reply to map showing units: %.1f s\n\", shown - signed
  printf \"processor: %.2f %% of one core over %.0f s\n\", 100 * used / ticks / (end - begin), end - begin
  printf \"resident: %.0f MB now, %.0f MB peak\n\", rss / 1024, hwm / 1024
  printf \"threads: %d\n\", threads
}"
# The threads by name, for finding whose they are.
for task in /proc/$pid/task/*; do cat "$task/comm"; done | sort | uniq -c | sort -rn | awk "{ printf \"  %s\n\", \$0 }"
'
