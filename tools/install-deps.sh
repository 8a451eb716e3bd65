#!/usr/bin/env bash
# Installs the Debian 12 packages this project builds, runs and tests with.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

PKGS=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld ccache clang-format
  # core libraries
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev libspdlog-dev libfmt-dev
  libglib2.0-dev libicu-dev libidn2-dev libsecret-1-dev libssl-dev libsystemd-dev zlib1g-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite qt6-svg-dev
  qt6-multimedia-dev qt6-positioning-dev libqt6positioning6-plugins qt6-pdf-dev
  qt6-webengine-dev
  # run time
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # video: H.264 and HLS in the app; gst-launch-1.0 makes the simulated video service's media
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools gstreamer1.0-x
  fonts-dejavu-core fonts-materialdesignicons-webfont
  # resources: tools/make-icon-font.py builds the icon font from the one above
  python3-fonttools
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  dbus dbus-user-session gnome-keyring pulseaudio
  # the locale sources a test builds a decimal-comma locale from
  locales
  # validating the installed desktop entry and software-centre description
  desktop-file-utils appstream
  # a real X server for the cases that offscreen drawing cannot show (the window's native window)
  xvfb xauth
  # moving the real window from outside, as a window manager does, and reading where it is
  xdotool x11-utils
  # what a screen reader meets: the accessibility bus and its Python bindings
  at-spi2-core python3-pyatspi
  # the user flows (tests/Flows): a small window manager, which gives the keyboard back to the
  # main window when a dialog closes, as a desktop's does
  openbox
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
