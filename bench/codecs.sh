#!/usr/bin/env bash
# The listeners' codecs: the wall time of checking a four-minute stereo master through three of
# them (--measure --codec), beside ffmpeg's command line encoding and decoding the same three
# (all at once, as the cores allow), a plain render, and a render held under the ceiling after
# them (--codec).
#
# Usage: bench/codecs.sh [build directory, default ./build]
# Needs ffmpeg: apt-get install ffmpeg
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

codecs=aac:256,mp3:320,opus:160
(cd "$travail" && "$rendu" --demo 240 > /dev/null)
mix="$travail/ostral-demo-entree.wav"
"$rendu" --entree 4 "$mix" "$travail/master.wav" > /dev/null

# The command line: each codec encoded to its container and decoded to floats, the three side by
# side; the fastest of 3.
ligne_de_commande() {
    local meilleur="" debut fin
    for _ in 1 2 3; do
        debut=$(date +%s.%N)
        for c in "aac 256k m4a" "libmp3lame 320k mp3" "libopus 160k opus"; do
            set -- $c
            (ffmpeg -v error -y -threads 1 -i "$travail/master.wav" -c:a "$1" -b:a "$2" "$travail/code.$3" \
                && ffmpeg -v error -y -i "$travail/code.$3" -c:a pcm_f32le "$travail/decode-$3.wav") &
        done
        wait
        fin=$(date +%s.%N)
        meilleur=$(awk -v m="$meilleur" -v d="$debut" -v f="$fin" 'BEGIN { t = f - d; print (m == "" || t < m) ? t : m }')
    done
    echo "$meilleur"
}

cli=$(ligne_de_commande)
printf "%-62s %8s %7s\n" "what ($(nproc) cores), 4 min at 48 kHz, $codecs" "time" "ratio"
ligne() { printf "%-62s %7.2f s %6.2f×\n" "$1" "$2" "$(awk -v a="$2" -v b="$cli" 'BEGIN { print a / b }')"; }
ligne "ffmpeg's command line: encode and decode the three" "$cli"
ligne "ostral-rendu --measure --codec (the three, in the process)" "$(plus_rapide 3 --mesure --codec "$codecs" "$travail/master.wav")"
ligne "plain render of the mix (--input 4)" "$(plus_rapide 3 --entree 4 "$mix" "$travail/a.wav")"
ligne "render held under the ceiling after the three (--codec)" "$(plus_rapide 3 --codec "$codecs" "$mix" "$travail/b.wav")"
ligne "the same to a target (--target -10,-1 --codec)" "$(plus_rapide 3 --cible -10,-1 --codec "$codecs" "$mix" "$travail/c.wav")"
# Driven harder, no engine ceiling keeps this AAC encoder's decode under: every render is spent.
ligne "a mix that cannot be held (--input 4 --codec, status 3)" "$(plus_rapide 3 --entree 4 --codec "$codecs" "$mix" "$travail/d.wav")"
"$rendu" --codec "$codecs" "$mix" "$travail/b.wav" | grep -A4 "Codecs"
