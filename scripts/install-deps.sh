#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Sorvane need.
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-l10n-tools qt6-translations-l10n gettext libqt6sql6-sqlite libsqlite3-dev libgl-dev
  zlib1g-dev libdeflate-dev libzip-dev
  libcurl4-openssl-dev ca-certificates libsodium-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 zip unzip p7zip-full pigz xvfb xauth x11-utils xdotool dbus-daemon time fonts-dejavu-core
  desktop-file-utils dpkg-dev
  # The installer's tests watch what root opens.
  strace
  clang libclang-rt-14-dev
  syncthing
  # The file-system tests mount these FUSE file systems (an rclone mount of a local folder, exFAT).
  rclone fuse3 exfat-fuse exfatprogs
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
