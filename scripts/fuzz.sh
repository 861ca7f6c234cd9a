#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (address and undefined-behaviour
# sanitizers) into build-fuzz/, then runs each for SECONDS (default 60) on a copy of its seed
# corpus. Stops at the first target that finds a crash, a leak or a hang; the input that did it
# is left in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(zip_fuzz ini_fuzz po_fuzz keystore_fuzz descriptor_fuzz archivename_fuzz)

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORVANE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${TARGETS[@]}"

# Qt's own reports would flood the log; the sanitizers stop at the first error.
export QT_LOGGING_RULES="*.debug=false;*.warning=false"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
for t in "${TARGETS[@]}"; do
  work="build-fuzz/corpus/$t"
  findings="build-fuzz/findings/$t"
  mkdir -p "$work" "$findings"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  # Archives need room for an entry 30,000 folders deep (a 64 KiB name, twice).
  max_len=65536
  [ "$t" = zip_fuzz ] && max_len=262144
  echo "== $t: ${SECONDS_EACH}s"
  rc=0
  build-fuzz/fuzz/"$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" >"build-fuzz/$t.log" 2>&1 || rc=$?
  grep -E '^(Done [0-9]+ runs|==[0-9]+==ERROR|SUMMARY|stat::(number_of_executed_units|average_exec_per_sec)|writeguard|[a-z_]+_fuzz:)' \
    "build-fuzz/$t.log" || true
  if [ "$rc" -ne 0 ]; then
    echo "$t FAILED (exit $rc): see build-fuzz/$t.log and $findings/" >&2
    exit 1
  fi
done
echo "fuzzing: every target ran clean"
