#!/usr/bin/env bash
# Installs everything that is missing (the test set too), builds everything, and runs every test
# (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --all
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
