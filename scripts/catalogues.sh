#!/usr/bin/env bash
# The tools' messages: extracts them from the code and merges them into the English catalogue
# po/en.po, whose new entries then want their English (msgstr). With --verifier,
# changes nothing and fails when a message of the code has no English in po/en.po.
# Usage: scripts/catalogues.sh [--verifier]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$racine"

modele=$(mktemp)
trap 'rm -f "$modele" "$modele.po"' EXIT

# The messages are French in the code: tr, trf, trn and aTraduire mark them. The window stays
# French; Auto's decision is marked for the tools, which print it too.
mapfile -t sources < <(git ls-files 'tools/*.cpp' 'tools/*.h' 'belvane/texte/*.cpp' 'plugin/DecisionAuto.cpp' | sort)
xgettext --from-code=UTF-8 --language=C++ --no-wrap --sort-by-file --package-name=ostral \
    --keyword= --keyword=tr --keyword=trf:1 --keyword=trn:1,2 --keyword=aTraduire \
    --add-comments=Traduire -o "$modele" "${sources[@]}"

if [[ "${1:-}" == "--verifier" ]]; then
    cp po/en.po "$modele.po"
    msgmerge --quiet --no-fuzzy-matching --no-wrap -U "$modele.po" "$modele"
    bilan=$(msgfmt --statistics -o /dev/null "$modele.po" 2>&1)
    echo "catalogues: $bilan"
    if grep -Eq 'untranslated|fuzzy' <<< "$bilan"; then
        msgattrib --untranslated --no-wrap "$modele.po" | grep '^msgid' | tail -n +2 >&2
        echo "catalogues: these messages have no English in po/en.po (scripts/catalogues.sh, then translate)" >&2
        exit 1
    fi
    exit 0
fi

msgmerge --quiet --no-fuzzy-matching --no-wrap --backup=none -U po/en.po "$modele"
msgfmt --statistics -o /dev/null po/en.po
