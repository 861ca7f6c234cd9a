#!/usr/bin/env bash
# Takes the pictures of Sorvane's windows (main window, settings pages, about box, restore
# question) in Spanish, English and Catalan, light and dark, under Xvfb, into docs/screenshots.
#   scripts/screenshots.sh [OUTFOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}
[ -f build/build.ninja ] || scripts/build.sh
cmake --build build --target sorvane-screenshots
mkdir -p "$out"
for theme in light dark; do
  flag=""
  [ "$theme" = dark ] && flag="--dark"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
    build/bin/sorvane-screenshots "$out" $flag
done
