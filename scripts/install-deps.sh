#!/usr/bin/env bash
# Installs the Debian 12 packages that Sorvane needs. Does nothing when they are all present; uses
# sudo when not run as root.
#   scripts/install-deps.sh --programs   what building and running the programs needs (scripts/run.sh)
#   scripts/install-deps.sh [--all]      that and what the tests, benchmarks and fuzzers need
set -euo pipefail

# Building the programs (compiler, CMake, Qt's tools and headers, the libraries they link) and what
# they use at run time (Qt's SQLite driver and its own translations, the CA certificates for the
# update checks).
PROGRAM_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libqt6sql6-sqlite libsqlite3-dev libgl-dev
  zlib1g-dev libdeflate-dev
  libcurl4-openssl-dev ca-certificates libsodium-dev libexpat1-dev
)

# Only the tests, benchmarks and fuzzers use these: test frameworks, a headless X server and session
# bus, the archivers the archives are cross-checked with, clang for the fuzzers, Syncthing, and the
# FUSE file systems that the file-system tests mount.
TEST_PACKAGES=(
  git qt6-l10n-tools gettext libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 zip unzip p7zip-full pigz xvfb xauth x11-utils xdotool dbus-daemon time fonts-dejavu-core
  desktop-file-utils dpkg-dev
  # The installer's tests watch what root opens.
  strace
  clang libclang-rt-14-dev
  syncthing
  rclone fuse3 exfat-fuse exfatprogs
)

case "${1:---all}" in
  --programs) PACKAGES=("${PROGRAM_PACKAGES[@]}") ;;
  --all) PACKAGES=("${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [--programs | --all]" >&2
    exit 2
    ;;
esac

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
