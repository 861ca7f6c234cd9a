#!/usr/bin/env bash
# Installs what is missing, builds, and starts Sorvane with any arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/bin/Sorvane "$@"
