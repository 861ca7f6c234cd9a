#!/usr/bin/env bash
# Under Xvfb: Sorvane backs up a large save folder (one generated, compressible file) while the
# script moves its window and takes screenshots, so that one can see the progress in the status
# and a window that repaints. Nothing is committed: data and screenshots go to OUT.
# Usage: bench/responsive_backup.sh [size-GiB] [OUT]   (default 2 GiB, /tmp/sorvane-responsive)
set -euo pipefail
cd "$(dirname "$0")/.."
gib=${1:-2}
out=${2:-/tmp/sorvane-responsive}
root=$(pwd)
rm -rf "$out/cloud" "$out/shots"
source bench/sorvane_home.sh
sorvane_home "$out" "Big World" bigworld.exe
mkdir -p "$out/bin" "$out/shots"

# Text-like data that deflate packs about 2:1, different in every block (reused when present).
[[ -f $out/saves/world.sav ]] || python3 - "$out/saves/world.sav" "$gib" <<'PY'
import random, sys
path, gib = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(3, 9))) for _ in range(4000)]
base = b" ".join(rnd.choice(words) for _ in range(900000))[: 4 << 20]
with open(path, "wb") as f:
    for i in range(gib * 256):
        f.write(b"block %08d " % i + base[12 + i % 97:] + base[: 12 + i % 97])
PY
echo "save file: $(du -h "$out/saves/world.sav" | cut -f1)"

cp /bin/sleep "$out/bin/bigworld.exe"

export DISPLAY=:97
Xvfb :97 -screen 0 1024x600x24 >/dev/null 2>&1 &
xvfb=$!
"$out/bin/bigworld.exe" 600 &
game=$!
trap 'kill $game $xvfb ${sorvane:-} 2>/dev/null || true' EXIT
sleep 1
(cd "$out/work" && XDG_CONFIG_HOME="$out/config" QT_QPA_PLATFORM=xcb exec "$root/build/bin/Sorvane" /IgnoreBadExePath) \
  >"$out/sorvane.log" 2>&1 &
sorvane=$!
sleep 7  # a poll (every 5 s) has seen the game running
win=$(xdotool search --sync --onlyvisible --name '^Sorvane$' | head -1)
import -window root "$out/shots/0-idle.png"
kill $game
wait $game 2>/dev/null || true
start=$(date +%s.%N)
# Every 5 s: move the window, let it repaint, take a screenshot (the moves wrap around).
for ((i = 1; ; i++)); do
  sleep 4.5
  ls "$out/cloud" | grep -q '^SVA-' && break
  xdotool windowmove "$win" $((40 * (i % 12))) $((20 * (i % 12)))
  sleep 0.5
  import -window root "$out/shots/$(printf %02d "$i")-during.png"
done
end=$(date +%s.%N)
sleep 1
import -window root "$out/shots/99-after.png"
echo "backup seen in the cloud folder after $(echo "$end - $start" | bc) s (poll every 5 s)"
ls -l "$out/cloud"
unzip -tqq "$out/cloud"/SVA-*.zip && echo "unzip -t: OK"
kill $sorvane
