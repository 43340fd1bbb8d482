#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Only packages that are missing are installed; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libpugixml-dev
  libhidapi-dev libudev-dev libevdev-dev
  libxkbcommon-dev xkb-data
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev fonts-dejavu-core libx11-dev
  libdbus-1-dev dbus-daemon
  libxcb1-dev libxcb-xinput-dev libglib2.0-bin gsettings-desktop-schemas
  xvfb xauth imagemagick xdotool x11-utils xdg-utils jq
  weston
  libwayland-dev libwayland-bin openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
