#!/usr/bin/env bash
# The renderer's threads (the read-ahead, the hand-on to the writer, an album's tracks and the
# codecs beside each other, each codec's decode beside its encoder), each way they end: run under
# ThreadSanitizer, a race or a thread left behind is a report and another status.
# Usage: fils-du-rendu.sh OSTRAL-RENDU
set -euo pipefail
rendu=$(realpath "$1")
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
cd "$dossier"

export LC_ALL=C.UTF-8
"$rendu" --demo 6 >/dev/null 2>&1
cp ostral-demo-entree.wav a.wav
cp ostral-demo-entree.wav b.wav
head -c 300000 ostral-demo-entree.wav > coupe.wav   # a header that announces more than there is
mkdir album album-codecs

echecs=0
cas() {  # cas STATUS WHAT IT SAYS ARGUMENTS…
    local attendu=$1 dit=$2
    shift 2
    local code=0
    "$rendu" "$@" >sortie 2>&1 || code=$?
    if [[ $code -ne $attendu ]] || ! grep -qF -- "$dit" sortie || grep -qE 'ThreadSanitizer|Sanitizer' sortie; then
        echo "fils-du-rendu: $* gave $code (expected $attendu, saying \"$dit\"):" >&2
        cat sortie >&2
        echecs=$((echecs + 1))
    fi
}

cas 0 "File written" --frequence 44100 --bits 16 a.wav a.flac
cas 0 "Album" --album album --jobs 2 --cible -16,-1 a.wav b.wav
cas 0 "File written" --graphique g.png --courbe c.csv b.wav b.flac
cas 1 "file not found" --graphique g2.png absent.wav x.wav
if "$rendu" --help | grep -q -- "--codec"; then
    cas 0 "Decoded" --mesure --codec aac:128,mp3:320,opus:160 --jobs 2 a.wav
    cas 0 "Decoded" --mesure --codec aac:128 --jobs 1 coupe.wav
    cas 2 "unknown or missing codec" --mesure --codec flac:3 a.wav
    cas 0 "Codecs" --entree 2 --codec aac:256,opus:160 a.wav tenu.wav
    cas 0 "Album" --album album-codecs --jobs 2 --codec opus:96 a.wav b.wav
fi

if [[ $echecs -gt 0 ]]; then
    echo "fils-du-rendu: $echecs case(s) failed" >&2
    exit 1
fi
echo "fils-du-rendu: every thread of the renderer ends without a report"
