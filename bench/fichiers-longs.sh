#!/usr/bin/env bash
# Long files: the peak memory and the time of `ostral-rendu --mesure` (the full loudness report)
# and of a render on half an hour of stereo music (16-bit FLAC at 44.1 and 48 kHz), beside
# ffmpeg's ebur128 filter with its true peak measuring the same file in the same run, and
# beside another build's renderer if one is given (an older `--mesure`, say).
#
# Usage: bench/fichiers-longs.sh [build directory, default ./build] [minutes, default 30]
#                                [another ostral-rendu to compare]
# Needs ffmpeg and GNU time: apt-get install ffmpeg time
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=$(realpath "${1:-"$racine/build"}")
minutes=${2:-30}
rendu="$construction/tools/ostral-rendu"
autre=${3:+$(realpath "$3")}
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

# Ten minutes of the demo material, looped to the length asked for, at each rate.
(cd "$travail" && "$rendu" --demo 600 > /dev/null)
for frequence in 44100 48000; do
    ffmpeg -loglevel error -stream_loop $(((minutes + 9) / 10 - 1)) -i "$travail/ostral-demo-entree.wav" \
        -t $((minutes * 60)) -ar "$frequence" -sample_fmt s16 -c:a flac "$travail/long-$frequence.flac"
done
rm "$travail"/ostral-demo-*.wav

# Runs a command `fois` times, its output discarded; prints the fastest time and the largest
# peak memory.
mesurer() {
    local fois=$1; shift
    for _ in $(seq "$fois"); do
        /usr/bin/time -f "%e %M" -a -o "$travail/temps" "$@" > /dev/null 2>&1
    done
    awk 'NR == 1 || $1 < t { t = $1 } $2 > m { m = $2 } END { printf "%8.2f s %8.0f MB\n", t, m / 1024 }' "$travail/temps"
    rm "$travail/temps"
}

# The measurements three times each, interleaved, the fastest kept: the machine's speed wanders.
printf "%-10s %-34s %22s\n" "file" "what" "time (best of 3), peak memory"
for frequence in 44100 48000; do
    fichier="$travail/long-$frequence.flac"
    noms=("ostral-rendu --mesure" "ffmpeg -af ebur128=peak=true")
    commandes=("$rendu --mesure $fichier" "ffmpeg -nostats -i $fichier -af ebur128=peak=true -f null -")
    if [[ -n $autre ]]; then
        noms+=("other ostral-rendu --mesure")
        commandes+=("$autre --mesure $fichier")
    fi
    for i in "${!noms[@]}"; do : > "$travail/temps-$i"; done
    for _ in 1 2 3; do
        for i in "${!noms[@]}"; do
            # shellcheck disable=SC2086  # the paths hold no spaces: mktemp's and the build's
            /usr/bin/time -f "%e %M" -a -o "$travail/temps-$i" ${commandes[$i]} > /dev/null 2>&1
        done
    done
    for i in "${!noms[@]}"; do
        mv "$travail/temps-$i" "$travail/temps"
        printf "%-10s %-34s %s\n" "$frequence" "${noms[$i]}" "$(mesurer 0)"
    done
    printf "%-10s %-34s %s\n" "$frequence" "ostral-rendu (render, 24-bit)" \
        "$(mesurer 1 "$rendu" --24bits "$fichier" "$travail/sortie.wav")"
    rm -f "$travail/sortie.wav"
done
