#!/usr/bin/env bash
# Runs a command with what the tests need and no display: offscreen Qt, a private D-Bus
# session with an unlocked Secret Service, a PulseAudio null sink and WebEngine without
# its sandbox (it refuses to start as root otherwise). Everything started here stops with it.
set -euo pipefail

RT=$(mktemp -d)
chmod 700 "$RT"
export XDG_RUNTIME_DIR="$RT" XDG_DATA_HOME="$RT/data" XDG_CACHE_HOME="$RT/cache" \
       XDG_CONFIG_HOME="$RT/config" XDG_STATE_HOME="$RT/state"
# One screen of a desktop's size (the offscreen default is 800×600, smaller than the windows
# the tests open); FLEET_SCREEN_SCALE=2 makes it a 200 % screen.
cat >"$RT/screen.json" <<JSON
{"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": ${FLEET_SCREEN_SCALE:-1}}]}
JSON
export QT_QPA_PLATFORM="offscreen:configfile=$RT/screen.json"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_LOGGING_RULES="qt.webenginecontext.info=false"

PA_PID=""
cleanup() {
  [ -n "$PA_PID" ] && kill "$PA_PID" 2>/dev/null || true
  rm -rf "$RT"
}
trap cleanup EXIT

if command -v pulseaudio >/dev/null; then
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=null" \
    --load=module-native-protocol-unix --log-target=stderr >/dev/null 2>"$RT/pulse.log" </dev/null &
  PA_PID=$!
  for _ in $(seq 50); do [ -S "$RT/pulse/native" ] && break; sleep 0.1; done
fi

# The keyring password only unlocks this run's throw-away keyring under $RT.
export FLEET_KEYRING_PASSWORD="${FLEET_KEYRING_PASSWORD:-headless-keyring}"
dbus-run-session -- bash -c '
  printf %s "$FLEET_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >"$XDG_RUNTIME_DIR/keyring.env"
  unset FLEET_KEYRING_PASSWORD
  exec "$@"' headless "$@"
