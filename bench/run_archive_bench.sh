#!/usr/bin/env bash
# Backup and restore speed of Sorvane's ZIP layer against Info-ZIP, paired run by run on the same
# data, reported as medians and ratios (these machines are noisy: compare ratios, not seconds).
#
#   bench/run_archive_bench.sh [RUNS]        (default 11 paired runs per figure)
#
# Environment: SORVANE_BENCH_DATA (default /tmp/sorvane-bench-data, generated when missing),
# BUILD_DIR (default build). Nothing is written into the repository.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-11}
data=${SORVANE_BENCH_DATA:-/tmp/sorvane-bench-data}
build=${BUILD_DIR:-$root/build}
bench=$build/bench/archive_bench

for tool in zip unzip python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [ ! -d "$data/A" ] || [ ! -d "$data/B" ]; then
  echo "Generating the data sets in $data ..."
  python3 "$here/gen_savesets.py" "$data"
fi
if [ ! -x "$bench" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j2 --target archive_bench >/dev/null
fi

work=$(mktemp -d /tmp/sorvane-archive-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(uname -r)"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs: $runs paired (order alternates), warm page cache"
echo
python3 "$here/archive_pairs.py" "$bench" "$data" "$work" "$runs"
echo
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "wall: elapsed time; cpu: user + system time of the process (less sensitive to other load)"
echo "backup: ours = list + pack + write + fsync + rename; info-zip = zip -qr -6 into a new file"
echo "restore: both extract our archive into an empty folder (ours verifies every CRC-32, as unzip does)"
