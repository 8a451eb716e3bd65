#!/usr/bin/env bash
# The real program on a real X server with a fleet of 1,000 units, on a user's first start with
# the map as the first tab: the map draws the units (the screen's picture lands in the
# screenshots folder as fleet-map-on-x-1000.png), and the session's end (SIGTERM) ends the
# program while the alert that asks to group, which cannot be cancelled, is open.
# Usage: fleet-map-on-x.sh PROGRAM SCREENSHOT_DIR   (under tools/headless.sh; FLEET_SIM_SERVER set)
set -euo pipefail
app=$1
shots=$2
if [ -z "${FLEET_MAP_ON_X:-}" ]; then
  for tool in xvfb-run python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  work=$(mktemp -d)
  mkdir "$work/screen"
  # The server keeps its screen in a file there, read for the picture. A display number apart
  # from the other X cases', which may start at the same moment.
  FLEET_MAP_ON_X=$work exec xvfb-run -a -n 170 -s "-screen 0 1600x1000x24 -fbdir $work/screen" bash "$0" "$@"
fi

work=$FLEET_MAP_ON_X
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
[ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
export XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
       XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
log() { cat "$work"/state/nexolt-fleet-demo/logs/fleet*.log 2>/dev/null || true; }

# A thousand monitored units, grouped, with the unit icons on: the map asks to turn them off.
cat >"$work/sim-server" <<EOF
#!/bin/sh
exec "$FLEET_SIM_SERVER" --units 1000 --monitored 1000 --group-units "\$@"
EOF
chmod +x "$work/sim-server"
# The map tab first (the simulated server's user is 1001); nothing else of the user is stored.
mkdir -p "$work/config/nexolt-fleet-demo"
# What's new of this version (0.1.0) was seen, or it would cover the map.
echo '{"0.1.0": true, "AppInfo.tabOrderKey_1001": [1, 0, 2, 3, 4, 5, 7, 8, 6]}' >"$work/config/nexolt-fleet-demo/user-defaults.json"

FLEET_SIM_SERVER="$work/sim-server" "$app" --demo >"$work/app.out" 2>&1 &
pid=$!
# Waits are for what the log says, long enough for a machine loaded many times over.
# The question and the drawing come in either order: the markers are made off the main queue.
for _ in $(seq 1800); do
  log | grep -q -F "map: asking to group" && log | grep -q -F "map: 1000 units shown" && break
  kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; cat "$work/app.out" >&2; exit 1; }
  sleep 0.1
done
log | grep -q -F "map: 1000 units shown" || { echo "the map never drew the 1,000 units" >&2; log | tail -30 >&2; exit 1; }
log | grep -q -F "map: asking to group" || { echo "the map did not ask to group" >&2; exit 1; }

# The screen as the X server holds it: the map's tiles and the units' markers between the
# search bar and the tab bar. The camera is fitted on the fleet, so its clusters fill the view
# (the kit's blue, some 70,000 pixels); a map left zoomed out shows one cluster of some 2,000.
mkdir -p "$shots"
python3 - "$work/screen/Xvfb_screen0" "$shots/fleet-map-on-x-1000.png" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
header = struct.unpack(">25I", data[:100])
size, width, height, stride, colours = header[0], header[4], header[5], header[12], header[19]
start = size + colours * 12
rows, blue, tinted = [], 0, 0
for y in range(height):
    line = data[start + y * stride:start + y * stride + width * 4]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
    rows.append(b"\0" + bytes(rgb))
    if 60 <= y < 740:
        for x in range(1280):
            b, g, r = line[4 * x], line[4 * x + 1], line[4 * x + 2]
            blue += b > 200 and r < 120 and g < 180
            tinted += not (r == g == b)
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(sys.argv[2], "wb") as png:
    png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
              chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
if tinted < 100000:
    sys.exit(f"the map shows no tiles: {tinted} coloured pixels")
if blue < 500:
    sys.exit(f"the map shows no units: {blue} marker pixels")
if blue < 20000:
    sys.exit(f"the camera is not fitted on the units: {blue} marker pixels")
EOF

# The alert is still open, and it refuses to close: the session's end ends the program anyway.
kill -TERM "$pid"
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the program did not end 60 s after SIGTERM" >&2; exit 1; fi
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || { echo "the program ended with $status on SIGTERM" >&2; cat "$work/app.out" >&2; exit 1; }
grep -q '"mainWindowGeometry"' "$work/config/nexolt-fleet-demo/user-defaults.json" || {
  echo "the window's geometry was not kept at the end" >&2; exit 1; }
echo "the map draws 1,000 units on X and SIGTERM ends the program under an open alert"
