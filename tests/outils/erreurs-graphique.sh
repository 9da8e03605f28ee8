#!/usr/bin/env bash
# Every way a render or a measure with --graphique can stop on an error ends with its message and
# its status, and nothing else: run under AddressSanitizer, a thread still drawing when the
# program ends, or a read after its end, would be a report and another status.
# Usage: erreurs-graphique.sh OSTRAL-RENDU
set -euo pipefail
rendu=$(realpath "$1")
dossier=$(mktemp -d)
trap 'umount "$dossier/disque" 2>/dev/null || true; rm -rf "$dossier"' EXIT
cd "$dossier"

export LC_ALL=C.UTF-8
"$rendu" --demo 4 >/dev/null 2>&1
mkdir -p a b graphiques
cp ostral-demo-entree.wav a/chanson.wav
cp ostral-demo-entree.wav b/chanson.wav

echecs=0
cas() {  # cas STATUS WHAT IT SAYS ARGUMENTS…
    local attendu=$1 dit=$2
    shift 2
    local code=0
    "$rendu" "$@" >sortie 2>&1 || code=$?
    if [[ $code -ne $attendu ]] || ! grep -qF -- "$dit" sortie || grep -qE 'Sanitizer|runtime error' sortie; then
        echo "erreurs-graphique: $* gave $code (expected $attendu, saying \"$dit\"):" >&2
        cat sortie >&2
        echecs=$((echecs + 1))
    fi
}

cas 1 "file not found" --graphique g.png absent.wav out.wav
cas 1 "file not found" --mesure --graphique g.png absent.wav
cas 2 "would give the same curve" --mesure --graphique graphiques a/chanson.wav b/chanson.wav
cas 2 "unknown option" --graphique g.png --mesur a/chanson.wav
cas 2 "would overwrite the input" --graphique a/chanson.wav a/chanson.wav out.wav
cas 3 "not compliant" --cible -3,-1 --graphique g.png ostral-demo-entree.wav fort.wav
cas 0 "" --graphique g.png ostral-demo-entree.wav bon.wav

# A full disk: a small tmpfs, filled (root only).
if [[ $(id -u) -eq 0 ]]; then
    mkdir disque
    mount -t tmpfs -o size=1m tmpfs disque
    head -c 2m /dev/zero > disque/plein 2>/dev/null || true
    cas 1 "no space left" --graphique disque/g.png ostral-demo-entree.wav disque/out.wav
    cas 1 "no space left" --mesure --graphique disque/g.png ostral-demo-entree.wav
fi

if [[ $echecs -gt 0 ]]; then
    echo "erreurs-graphique: $echecs case(s) failed" >&2
    exit 1
fi
echo "erreurs-graphique: every error path ends with its status"
