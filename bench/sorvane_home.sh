# Sourced by the benchmark scripts: writes a throw-away Sorvane set-up below a folder, with the
# settings in DIR/work, the game list in DIR/config, a cloud folder DIR/cloud and one game whose
# saves are in DIR/saves; no update checks, no development-version notice.
# Usage: sorvane_home DIR "Game Name" process.exe
sorvane_home() {
  local dir=$1 name=$2 process=$3
  mkdir -p "$dir/work" "$dir/config/Sorvane" "$dir/cloud" "$dir/saves"
  cat >"$dir/work/Sorvane.ini" <<INI
[Cloud]
Folder=$dir/cloud
[Misc]
DevVerWarning=0
[Update]
Enabled=0
INI
  cat >"$dir/config/Sorvane/SorvaneList.ini" <<INI
[Main]
GameCount=1
[g0]
Name=$name
Process=$process
SaveFolder=$dir/saves
Enabled=1
INI
}
