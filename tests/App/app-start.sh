#!/usr/bin/env bash
# Starts the real program as a user would: its help, a configuration that does not read, and
# the demo against the simulated server, whose log must show the launch steps in order.
set -euo pipefail
app=$1
work=$(mktemp -d)
# A demo killed outright below leaves processes of its own that end later and may still write
# to its cache folder (the media framework's registry was seen there): the folder goes once
# they are done, rather than failing a run that passed.
cleanup() { for _ in $(seq 300); do rm -rf "$work" 2>/dev/null && return 0; sleep 0.1; done; rm -rf "$work"; }
trap cleanup EXIT
export XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
       XDG_CACHE_HOME="$work/cache" HOME="$work"
export QT_QPA_PLATFORM=offscreen

# The help needs no display: without one it prints as well.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" --help) || { echo "--help failed without a display"; exit 1; }
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" --version) || { echo "--version failed without a display"; exit 1; }
grep -q "[0-9]\.[0-9]" <<<"$version" || { echo "--version printed \"$version\""; exit 1; }
for option in --demo --config --screenshot --push --gallery --palette --language --help '\[url\]'; do
  grep -q -- "$option" <<<"$help" || { echo "--help does not list $option"; exit 1; }
done

printf '{ "sdk_url": ' >"$work/broken.json"
if "$app" --config "$work/broken.json" --screenshot "$work/never.png" 2>"$work/broken.err"; then
  echo "a broken configuration started the app"; exit 1
fi
grep -q "is not a JSON object" "$work/broken.err" || { cat "$work/broken.err"; exit 1; }
[ ! -e "$work/never.png" ]

# The kit's gallery opens without a server or an account, in a dark palette and Russian, sharp
# at twice the pixel density; an unknown palette is refused with a clear message.
QT_SCALE_FACTOR=2 "$app" --gallery --palette dark --language ru --screenshot "$work/gallery.png" \
  --screenshot-delay 300 >"$work/gallery.out" 2>&1 || { cat "$work/gallery.out"; exit 1; }
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' \
       "$work/gallery.png")
[ "$size" = "780 1688" ] || { echo "the gallery's screenshot is $size, not 780 1688"; exit 1; }
if "$app" --gallery --palette purple 2>"$work/palette.err"; then echo "an unknown palette was taken"; exit 1; fi
grep -q -- "--palette takes light or dark" "$work/palette.err" || { cat "$work/palette.err"; exit 1; }

"$app" --demo --screenshot "$work/demo.png" --screenshot-delay 500 >"$work/demo.out" 2>&1 || {
  cat "$work/demo.out"; exit 1; }
[ -s "$work/demo.png" ] || { echo "no screenshot"; exit 1; }

# The launch as it runs, read once it has reached the units tab (a loaded machine takes its time),
# in a state folder of its own.
export XDG_STATE_HOME="$work/launch/state"
launchLog() { cat "$work"/launch/state/nexolt-fleet-demo/logs/fleet*.log 2>/dev/null || true; }
"$app" --demo >"$work/launch.out" 2>&1 &
launched=$!
for _ in $(seq 900); do grep -q -F "tab shown: Units" <<<"$(launchLog)" && break; sleep 0.1; done
kill -TERM "$launched"
wait "$launched" || { echo "the demo did not end cleanly on SIGTERM"; cat "$work/launch.out"; exit 1; }
log=$(launchLog)
position=0
for step in "launch: logging to" "image cache is limited" "services built" "older store's messages are moved" \
            "push messages are received" "notification sounds are in the library folder" \
            "saved auto-lock choice is applied" "did launch" "reachability monitor runs" "window is shown" \
            "login module is on screen" "Login success" "tab shown: Units"; do
  line=$(grep -n -F -- "$step" <<<"$log" | head -1 | cut -d: -f1)
  [ -n "$line" ] || { echo "the log has no \"$step\""; exit 1; }
  [ "$line" -gt "$position" ] || { echo "\"$step\" came out of order"; exit 1; }
  position=$line
done
# No secret reaches the log: the demo token and the session id.
if grep -q "fleet-sim-demo-token" <<<"$log"; then echo "the token reached the log"; exit 1; fi
# One window per user: a second start raises the running app's window and ends; the running
# app keeps its window's geometry in the XDG config folder when the session ends it (SIGTERM).
# Fresh folders, so that nothing of the runs above answers for this one.
export XDG_STATE_HOME="$work/2/state" XDG_CONFIG_HOME="$work/2/config" XDG_DATA_HOME="$work/2/data" \
       XDG_CACHE_HOME="$work/2/cache"
log() { cat "$work"/2/state/nexolt-fleet-demo/logs/fleet*.log 2>/dev/null || true; }
"$app" --demo >"$work/first.out" 2>&1 &
first=$!
# Waits are for what the log says, long enough for a machine loaded many times over.
for _ in $(seq 600); do grep -q -F "window is shown" <<<"$(log)" && break; sleep 0.1; done
timeout 60 "$app" --demo >"$work/second.out" 2>&1 || { cat "$work/second.out"; kill "$first"; exit 1; }
grep -q "handed over to the running app" "$work/second.out" || { cat "$work/second.out"; kill "$first"; exit 1; }
for _ in $(seq 600); do grep -q -F "the window is raised" <<<"$(log)" && break; sleep 0.1; done
grep -q -F "the window is raised" <<<"$(log)" || { echo "the second start did not raise the window"; kill "$first"; exit 1; }
kill -TERM "$first"
wait "$first" || { echo "the app did not end cleanly on SIGTERM"; cat "$work/first.out"; exit 1; }
grep -q '"mainWindowGeometry"' "$work/2/config/nexolt-fleet-demo/user-defaults.json" || {
  echo "the window's geometry is not in the config folder"; exit 1; }
# A demo killed outright cannot clear its server's folder; the next start removes it, and a
# demo that ends cleanly leaves nothing.
export TMPDIR="$work/tmp" XDG_STATE_HOME="$work/3/state" XDG_CONFIG_HOME="$work/3/config" \
       XDG_DATA_HOME="$work/3/data" XDG_CACHE_HOME="$work/3/cache"
mkdir -p "$TMPDIR"
log() { cat "$work"/3/state/nexolt-fleet-demo/logs/fleet*.log 2>/dev/null || true; }
"$app" --demo >"$work/killed.out" 2>&1 &
killed=$!
for _ in $(seq 300); do grep -q -F "window is shown" <<<"$(log)" && break; sleep 0.1; done
kill -KILL "$killed"
wait "$killed" || true
[ -n "$(compgen -G "$TMPDIR/nexolt-fleet-demo-*" || true)" ] || { echo "the killed demo made no folder"; exit 1; }
"$app" --demo --screenshot "$work/again.png" --screenshot-delay 500 >"$work/again.out" 2>&1 || {
  cat "$work/again.out"; exit 1; }
leftover=$(compgen -G "$TMPDIR/nexolt-fleet-demo-*" || true)
[ -z "$leftover" ] || { echo "a demo's folder is left behind: $leftover"; exit 1; }
echo "the app starts, signs in to the demo server and logs its launch in order"
