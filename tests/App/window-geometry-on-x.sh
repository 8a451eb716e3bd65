#!/usr/bin/env bash
# The window opens where the user left it, on a real X server: the real program's window is
# moved and resized from outside, as a window manager does for the user, the session ends the
# program (SIGTERM), and the next start puts the window back at the same place and size.
# Usage: window-geometry-on-x.sh PROGRAM   (under tools/headless.sh; FLEET_SIM_SERVER set)
set -euo pipefail
app=$1
if [ -z "${FLEET_GEOMETRY_ON_X:-}" ]; then
  for tool in xvfb-run xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  # A display number apart from the other X cases', which may start at the same moment.
  FLEET_GEOMETRY_ON_X=1 exec xvfb-run -a -n 160 -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# A runtime folder of its own too: the one-window socket lives there, and another case may be
# running the program beside this one.
mkdir -m 700 "$work/runtime"
[ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
export XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
       XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
log() { cat "$work"/state/nexolt-fleet-demo/logs/fleet*.log 2>/dev/null || true; }

# Starts the program and sets `window` to its main window's X id once the window is shown.
start() {
  local shown_before
  shown_before=$(log | grep -c -F "window is shown" || true)
  "$app" --demo >>"$work/app.out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    [ "$(log | grep -c -F "window is shown" || true)" -gt "$shown_before" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; cat "$work/app.out" >&2; exit 1; }
    sleep 0.1
  done
  # The largest visible window of the process is the main window.
  local best="" area=0 id w h
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      read -r w h < <(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
      if [ $((w * h)) -gt "$area" ]; then best=$id; area=$((w * h)); fi
    done
    [ -n "$best" ] && break
    sleep 0.1
  done
  [ -n "$best" ] || { echo "no window of the program on the display" >&2; exit 1; }
  window=$best
}
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                                      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }

start
xdotool windowsize "$window" 1111 777 windowmove "$window" 137 91
for _ in $(seq 50); do [ "$(geometry "$window")" = "137 91 1111 777" ] && break; sleep 0.1; done
[ "$(geometry "$window")" = "137 91 1111 777" ] || { echo "the window did not move: $(geometry "$window")"; exit 1; }
# The program hears of the move from the X server, a moment later; nothing outside it can
# tell when, so a generous second.
sleep 1
kill -TERM "$pid"
wait "$pid" || { echo "the program did not end cleanly on SIGTERM" >&2; cat "$work/app.out" >&2; exit 1; }
pid=""

start
for _ in $(seq 50); do [ "$(geometry "$window")" = "137 91 1111 777" ] && break; sleep 0.1; done
[ "$(geometry "$window")" = "137 91 1111 777" ] || {
  echo "the window came back at $(geometry "$window"), not where it was left (137 91 1111 777)"; exit 1; }
kill -TERM "$pid"
wait "$pid" || true
pid=""
echo "the window opens again where it was left"
