#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, both cores).
#   scripts/build.sh --programs [CMAKE ARGS]   only the programs: Sorvane, sorvane, sorvane-question,
#                                              SorvaneSetup, with their catalogues and licence
#   scripts/build.sh [CMAKE ARGS]              everything: the programs, tools, tests and benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so that another clone of the project reuses the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
if [ "${1:-}" = "--programs" ]; then
  shift
  # Without the tests and benchmarks CMake needs neither GoogleTest nor Google Benchmark.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DSORVANE_BUILD_BENCH=OFF "$@" >/dev/null
  cmake --build build -j "$(nproc)" --target Sorvane sorvane_cli sorvane_question SorvaneSetup \
    sorvane_languages sorvane_license
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DSORVANE_BUILD_BENCH=ON "$@" >/dev/null
  cmake --build build -j "$(nproc)"
fi
