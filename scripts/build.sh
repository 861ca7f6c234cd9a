#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, both cores).
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so that another clone of the project reuses the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j "$(nproc)"
