#!/usr/bin/env bash
# Backup and restore speed of Sorvane's ZIP layer against Info-ZIP, paired run by run on the same
# data, reported as medians and ratios (these machines are noisy: compare ratios, not seconds).
#
#   bench/run_archive_bench.sh [RUNS] [SETS] [BIG_RUNS]
#
# RUNS: paired runs for sets A and B (default 11). SETS: which sets (default ABCD); C (one 4 GiB
# file) and D (100,000 small files) run BIG_RUNS times (default 3), Info-ZIP alongside each time.
# Each figure comes with the peak resident memory of both sides (ours also above its idle figure).
#
# Environment: SORVANE_BENCH_DATA (default /tmp/sorvane-bench-data, generated when missing),
# BUILD_DIR (default build). Nothing is written into the repository.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-11}
sets=${2:-ABCD}
big_runs=${3:-3}
data=${SORVANE_BENCH_DATA:-/tmp/sorvane-bench-data}
build=${BUILD_DIR:-$root/build}
bench=$build/bench/archive_bench

for tool in zip unzip python3 tar dd; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [ ! -d "$data/A" ] || [ ! -d "$data/B" ]; then
  echo "Generating the data sets in $data ..."
  python3 "$here/gen_savesets.py" "$data"
fi
case $sets in *C* | *D*)
  echo "Generating the large sets (C: 4 GiB, D: 100,000 files) in $data when missing ..."
  python3 "$here/gen_bigsets.py" "$data" ;;
esac
if [ ! -x "$bench" ] || [ "$here/archive_bench.cpp" -nt "$bench" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j2 --target archive_bench >/dev/null
fi

work=$(mktemp -d /tmp/sorvane-archive-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(uname -r)"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "free disk in $work: $(df -h --output=avail "$work" | tail -1 | xargs)"
echo "runs: $runs paired (order alternates) for A and B, $big_runs for C and D; warm page cache"
echo
python3 "$here/archive_pairs.py" "$bench" "$data" "$work" "$runs" "$sets" "$big_runs"
echo
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "wall: elapsed time; cpu: user + system time of the process (less sensitive to other load)"
echo "backup: ours = list + pack + write + fsync + rename; info-zip = zip -qr -6 into a new file"
echo "restore: both extract our archive into an empty folder (ours verifies every CRC-32, as unzip does)"
echo "peak: largest resident set (ru_maxrss) over the runs; > idle: ours minus archive_bench idle"
echo "floors (C, D): read = cat / tar -cf - | cat (list = tar -cf /dev/null), write = one fsync / tar -xf + sync -f, same runs;"
echo "  ours against them: backup vs read, restore+sync (the engine's restore path) vs write"
