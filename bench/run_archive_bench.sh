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

# Wall time of one command in seconds.
clock() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  echo "$EPOCHREALTIME - $start" | python3 -c 'import sys; print("%.4f" % eval(sys.stdin.read()))'
}
ours_pack()    { rm -f "$work/ours.zip"; "$bench" pack "$1" "$work/ours.zip"; }
zip_pack()     { rm -f "$work/info.zip"; (cd "$1" && zip -qr -6 "$work/info.zip" .); }
ours_unpack()  { "$bench" unpack "$work/ours.zip" "$work/out-ours"; }
unzip_unpack() { unzip -qo "$work/ours.zip" -d "$work/out-unzip"; }

median() { python3 -c 'import statistics, sys; print("%.3f" % statistics.median(map(float, sys.argv[1:])))' "$@"; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(uname -r)"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs: $runs paired (order alternates), warm page cache"
printf '\n%-4s %-8s %10s %10s %8s\n' set task ours info-zip speedup

for set in A B; do
  src=$data/$set
  ours_pack "$src" >/dev/null; zip_pack "$src"  # warm-up, and the archives for the restore runs
  p_ours=(); p_zip=(); u_ours=(); u_zip=()
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      p_ours+=("$(clock ours_pack "$src")"); p_zip+=("$(clock zip_pack "$src")")
    else
      p_zip+=("$(clock zip_pack "$src")"); p_ours+=("$(clock ours_pack "$src")")
    fi
    rm -rf "$work/out-ours" "$work/out-unzip"
    if ((i % 2 == 0)); then
      u_ours+=("$(clock ours_unpack)"); u_zip+=("$(clock unzip_unpack)")
    else
      u_zip+=("$(clock unzip_unpack)"); u_ours+=("$(clock ours_unpack)")
    fi
  done
  diff -r "$src" "$work/out-ours" >/dev/null || { echo "restored $set differs from the source" >&2; exit 1; }
  unzip -tq "$work/ours.zip" >/dev/null || { echo "unzip -t fails on our archive of $set" >&2; exit 1; }
  mp_o=$(median "${p_ours[@]}"); mp_z=$(median "${p_zip[@]}")
  mu_o=$(median "${u_ours[@]}"); mu_z=$(median "${u_zip[@]}")
  ratio() { python3 -c "print('%.2fx' % ($1 / $2))"; }
  printf '%-4s %-8s %9ss %9ss %8s\n' "$set" backup "$mp_o" "$mp_z" "$(ratio "$mp_z" "$mp_o")"
  printf '%-4s %-8s %9ss %9ss %8s\n' "$set" restore "$mu_o" "$mu_z" "$(ratio "$mu_z" "$mu_o")"
  s_o=$(stat -c %s "$work/ours.zip"); s_z=$(stat -c %s "$work/info.zip")
  printf '%-4s %-8s %10s %10s %+7.3f%%\n' "$set" size "$s_o" "$s_z" \
    "$(python3 -c "print(100.0 * ($s_o - $s_z) / $s_z)")"
done
echo
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "backup: ours = list + pack + write + fsync + rename; info-zip = zip -qr -6 into a new file"
echo "restore: both extract our archive into an empty folder (ours verifies every CRC-32, as unzip does)"
