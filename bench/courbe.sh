#!/usr/bin/env bash
# Loudness over time: the wall time of `ostral-rendu --mesure --courbe --graphique` beside a plain
# `--mesure` of the same song, at three lengths; the table and the picture apart.
#
# Usage: bench/courbe.sh [build directory, default ./build]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

printf "%-44s %8s %7s\n" "what ($(nproc) cores), 48 kHz stereo" "time" "ratio"
for minutes in 3 4 10; do
    (cd "$travail" && "$rendu" --demo $((minutes * 60)) > /dev/null)
    chanson="$travail/ostral-demo-sortie.wav"
    simple=$(plus_rapide 10 --mesure "$chanson")
    ligne() { printf "%-44s %7.3f s %6.2f×\n" "$1" "$2" "$(awk -v a="$2" -v b="$simple" 'BEGIN { print a / b }')"; }
    ligne "--mesure, $minutes min" "$simple"
    ligne "  --courbe" "$(plus_rapide 10 --mesure --courbe "$travail/c.csv" "$chanson")"
    ligne "  --graphique" "$(plus_rapide 10 --mesure --graphique "$travail/g.png" "$chanson")"
    ligne "  --courbe --graphique" "$(plus_rapide 10 --mesure --courbe "$travail/c.csv" --graphique "$travail/g.png" "$chanson")"
done
