#!/usr/bin/env bash
# Refreshes the PO catalogues in languages/ from the texts in the sources, keeping every
# translation already made. New texts arrive with an empty msgstr; a text whose Spanish changed
# arrives marked fuzzy with its previous text ("#|"); both show as untranslated until a translator
# fills them in and removes the fuzzy flag. Texts no longer used stay at the end as "#~" entries.
#
#   scripts/update-catalogues.sh            all programs, all languages
#   LANGUAGES="ca" scripts/update-catalogues.sh
set -euo pipefail
cd "$(dirname "$0")/.."

LUPDATE=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
LANGUAGES=${LANGUAGES:-"en ca"}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# program, then the source folders whose texts it shows
update() {
  local program=$1
  shift
  "$LUPDATE" -silent -recursive -extensions cpp,h,ui -locations absolute -no-obsolete "$@" \
    -ts "$tmp/$program.ts"
  python3 scripts/ts2pot.py "$tmp/$program.ts" "$tmp/$program.pot" .
  for lang in $LANGUAGES; do
    local po="languages/$program.$lang.po"
    if [ -f "$po" ]; then
      msgmerge --quiet --previous --update --backup=none "$po" "$tmp/$program.pot"
    else
      python3 scripts/ts2pot.py "$tmp/$program.ts" "$po" . --language "$lang"
    fi
    msgfmt --check-format --check-header --output-file=/dev/null "$po"
    printf '%-28s ' "$po"
    msgfmt --statistics --output-file=/dev/null "$po" 2>&1
  done
}

update Sorvane src/common src/engine src/widgets src/app
update SorvaneSetup src/common src/engine/zip src/widgets src/installer
