#!/usr/bin/env bash
# Idle resident memory of Sorvane next to a minimal Qt 6 tray program (bench/minimal_tray.cpp),
# both started side by side in one run, offscreen unless QT_QPA_PLATFORM says otherwise.
# Sorvane runs against a throw-away home with a cloud folder and one game, minimised, with no
# update checks. Usage: bench/idle_footprint.sh [build-dir] [settle-seconds] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
settle=${2:-8}
rounds=${3:-3}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

home=$(mktemp -d /tmp/sorvane-idle.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT

source bench/sorvane_home.sh
sorvane_home "$home" "Idle Game" idlegame.exe
echo x >"$home/saves/slot1.sav"

# kB of a process: resident total, and its anonymous and file-backed parts.
rss() { awk '/^(VmRSS|RssAnon|RssFile):/ {printf "%s ", $2}' "/proc/$1/status"; }

printf '%-6s %-14s %9s %9s %9s\n' round program "RSS kB" "anon kB" "file kB"
for ((r = 1; r <= rounds; r++)); do
  (cd "$home/work" && XDG_CONFIG_HOME="$home/config" HOME="$home" \
     exec "$build/bin/Sorvane" /minimized /IgnoreBadExePath) >/dev/null 2>&1 &
  sorvane=$!
  "$build/bench/minimal_tray" >/dev/null 2>&1 &
  minimal=$!
  pids=("$sorvane" "$minimal")
  sleep "$settle"
  for p in "$sorvane" "$minimal"; do
    [[ -d /proc/$p ]] || { echo "process $p ended before it was measured" >&2; exit 1; }
  done
  read -r s_rss s_anon s_file <<<"$(rss "$sorvane")"
  read -r m_rss m_anon m_file <<<"$(rss "$minimal")"
  printf '%-6s %-14s %9s %9s %9s\n' "$r" Sorvane "$s_rss" "$s_anon" "$s_file"
  printf '%-6s %-14s %9s %9s %9s\n' "$r" minimal_tray "$m_rss" "$m_anon" "$m_file"
  awk -v s="$s_rss" -v m="$m_rss" 'BEGIN {printf "%-6s ratio          %9.2fx\n", "", s / m}'
  if [[ -n ${SMAPS:-} ]]; then
    awk '/^[0-9a-f]+-/ {name=$6} /^Rss:/ {rss[name]+=$2} END {for (n in rss) if (rss[n] >= 256) printf "  %7d kB %s\n", rss[n], n}' \
      "/proc/$sorvane/smaps" | sort -rn | head -40
  fi
  kill "$sorvane" "$minimal"
  wait "$sorvane" "$minimal" 2>/dev/null || true
  pids=()
done
