#!/usr/bin/env bash
# An album on every core: the wall time and peak memory of `ostral-rendu --album` on four tracks
# of three minutes (stereo, 16-bit FLAC at 44.1 and 48 kHz), beside the same four tracks rendered
# one after another by the single-file renderer, in the same run.
#
# Usage: bench/album.sh [build directory, default ./build]
# Needs ffmpeg and GNU time: apt-get install ffmpeg time
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=$(realpath "${1:-"$racine/build"}")
rendu="$construction/tools/ostral-rendu"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

# Three minutes of the demo material, at two rates, twice each with a different level.
(cd "$travail" && "$rendu" --demo 180 > /dev/null)
n=0
for frequence in 44100 48000; do
    for volume in 0.5 1.0; do
        n=$((n + 1))
        ffmpeg -loglevel error -i "$travail/ostral-demo-entree.wav" -af "volume=$volume" -ar "$frequence" \
            -sample_fmt s16 -c:a flac "$travail/piste-$n.flac"
    done
done
rm "$travail"/ostral-demo-*.wav
mkdir "$travail/album" "$travail/seuls"

# Best of three of each, interleaved: the machine's speed wanders.
: > "$travail/album.temps"; : > "$travail/seuls.temps"
for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -a -o "$travail/album.temps" \
        "$rendu" --album "$travail/album" "$travail"/piste-*.flac > /dev/null
    debut=$(date +%s.%N)
    for piste in "$travail"/piste-*.flac; do
        /usr/bin/time -f "%e %M" -a -o "$travail/seul.temps" \
            "$rendu" "$piste" "$travail/seuls/$(basename "$piste" .flac).wav" > /dev/null
    done
    fin=$(date +%s.%N)
    awk -v d="$debut" -v f="$fin" '{ if ($2 > m) m = $2 } END { printf "%.2f %d\n", f - d, m }' "$travail/seul.temps" >> "$travail/seuls.temps"
    rm "$travail/seul.temps"
done

# The album's outputs are the single renders' files, byte for byte.
for piste in "$travail"/piste-*.flac; do
    nom=$(basename "$piste" .flac)
    cmp -s "$travail/album/$nom-ostral.wav" "$travail/seuls/$nom.wav" || { echo "DIFFERENT: $nom"; exit 1; }
done

meilleur() { awk 'NR == 1 || $1 < t { t = $1 } $2 > m { m = $2 } END { printf "%8.2f s %8.0f MB\n", t, m / 1024 }' "$1"; }
printf "%-44s %s\n" "what ($(nproc) cores)" "wall time (best of 3), peak memory (largest process)"
printf "%-44s %s\n" "ostral-rendu --album, 4 × 3 min" "$(meilleur "$travail/album.temps")"
printf "%-44s %s\n" "4 single-file renders one after another" "$(meilleur "$travail/seuls.temps")"
