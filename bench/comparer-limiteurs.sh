#!/usr/bin/env bash
# Runs Ostral's LV2 build and the Debian-packaged peer limiters through one and the same host
# (ostral-valide, on JUCE's LV2 hosting) over the same 60 s stereo 48 kHz file at a -1 dBTP
# ceiling, and prints each one's CPU time, realtime factor, its ratio to Ostral, and its
# output's true peak measured by the reference meter.
#
# Usage: bench/comparer-limiteurs.sh [build directory, default ./build]
# Needs the peers: apt-get install x42-plugins lsp-plugins-lv2
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=$(realpath "${1:-"$racine/build"}")
valide="$construction/tools/ostral-valide"
lv2="$construction/plugin/OstralPlugin_artefacts/Release/LV2/Ostral.lv2"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

(cd "$travail" && "$construction/tools/ostral-rendu" --demo 60 > /dev/null)
fichier="$travail/ostral-demo-entree.wav"

mesurer() {
    local nom=$1; shift
    local ligne
    ligne=$(HOME="$travail" "$valide" "$@" --banc "$fichier" --bloc 512 | grep '^plugin=')
    echo "$nom $ligne"
}

{
    mesurer "Ostral" "$lv2" --reglage "Ceiling=-1"
    mesurer "x42-dpl(true-peak)" "http://gareus.org/oss/lv2/dpl#stereo" \
        --reglage "Threshold=-1" --reglage "True Peak=1"
    mesurer "LSP-Limiter(x8)" "http://lsp-plug.in/plugins/lv2/limiter_stereo" \
        --reglage "Threshold=0.891251" --reglage "Gain boost=0" --reglage "Oversampling=Full x8(3L)"
} > "$travail/resultats"

awk '
    { for (i = 2; i <= NF; ++i) { split ($i, kv, "="); v[NR, kv[1]] = kv[2] } nom[NR] = $1 }
    END {
        printf "%-20s %12s %10s %14s %16s\n", "plug-in", "CPU s", "x realtime", "CPU vs Ostral", "true peak dBTP"
        for (r = 1; r <= NR; ++r)
            printf "%-20s %12.3f %10.1f %14.2f %16.3f\n", nom[r], v[r, "cpu_seconds"], v[r, "realtime"],
                   v[r, "cpu_seconds"] / v[1, "cpu_seconds"], v[r, "true_peak_dbtp"]
    }' "$travail/resultats"
