#!/usr/bin/env bash
# Loudness over time: the wall time of `ostral-rendu --mesure --courbe --graphique` beside a plain
# `--mesure` of the same song, at three lengths; the table and the picture apart.
#
# Usage: bench/courbe.sh [build directory, default ./build]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=$(realpath "${1:-"$racine/build"}")
rendu="$construction/tools/ostral-rendu"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

# The fastest of ten runs, in seconds.
mesurer() {
    local meilleur=""
    for _ in $(seq 10); do
        local debut fin
        debut=$(date +%s.%N)
        "$rendu" "$@" > /dev/null
        fin=$(date +%s.%N)
        meilleur=$(awk -v m="$meilleur" -v d="$debut" -v f="$fin" 'BEGIN { t = f - d; print (m == "" || t < m) ? t : m }')
    done
    echo "$meilleur"
}

printf "%-44s %8s %7s\n" "what ($(nproc) cores), 48 kHz stereo" "time" "ratio"
for minutes in 3 4 10; do
    (cd "$travail" && "$rendu" --demo $((minutes * 60)) > /dev/null)
    chanson="$travail/ostral-demo-sortie.wav"
    simple=$(mesurer --mesure "$chanson")
    ligne() { printf "%-44s %7.3f s %6.2f×\n" "$1" "$2" "$(awk -v a="$2" -v b="$simple" 'BEGIN { print a / b }')"; }
    ligne "--mesure, $minutes min" "$simple"
    ligne "  --courbe" "$(mesurer --mesure --courbe "$travail/c.csv" "$chanson")"
    ligne "  --graphique" "$(mesurer --mesure --graphique "$travail/g.png" "$chanson")"
    ligne "  --courbe --graphique" "$(mesurer --mesure --courbe "$travail/c.csv" --graphique "$travail/g.png" "$chanson")"
done
