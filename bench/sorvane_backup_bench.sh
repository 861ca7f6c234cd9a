#!/usr/bin/env bash
# The program's own backup path against archive_bench's pack of the same folder (set B by
# default), in a throw-away home whose game points at the data set.
#   bench/sorvane_backup_bench.sh [RUNS] [SET]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-7}
set_name=${2:-B}
data=${SORVANE_BENCH_DATA:-/tmp/sorvane-bench-data}
build=${BUILD_DIR:-$root/build}
[ -d "$data/$set_name" ] || python3 "$here/gen_savesets.py" "$data"
cmake --build "$build" -j2 --target backup_path_bench >/dev/null
out=$(mktemp -d /tmp/sorvane-backup-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT
source "$here/sorvane_home.sh"
sorvane_home "$out" "Bench Game" benchgame.exe
sed -i "s|^SaveFolder=.*|SaveFolder=$data/$set_name|" "$out/config/Sorvane/SorvaneList.ini"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg), set $set_name"
(cd "$out/work" && XDG_CONFIG_HOME="$out/config" "$build/bench/backup_path_bench" "$runs")
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
