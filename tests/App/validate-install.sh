#!/usr/bin/env bash
# Installs the build into a scratch prefix and validates what the desktop reads of it.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/nexolt-fleet"
desktop-file-validate "$prefix/share/applications/com.nexolt.fleet.desktop"
grep -q '^MimeType=x-scheme-handler/nexoltfleet;' "$prefix/share/applications/com.nexolt.fleet.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/com.nexolt.fleet.metainfo.xml"
test -s "$prefix/share/icons/hicolor/scalable/apps/com.nexolt.fleet.svg"
for size in 16 24 32 48 64 128 256; do
  test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/com.nexolt.fleet.png"
done
echo "the installed desktop entry, description and icons validate"
