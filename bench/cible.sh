#!/usr/bin/env bash
# Rendering to a target: the wall time of `ostral-rendu --cible` on a four-minute song beside a
# plain render at the Input it found, the number of whole renders it spent; the same for an
# album of four three-minute tracks beside the plain album render at the gain found; and the
# peak memory of `--cible` on half an hour.
#
# Usage: bench/cible.sh [build directory, default ./build] [minutes of the long file, default 30]
# Needs ffmpeg and GNU time: apt-get install ffmpeg time
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=$(realpath "${1:-"$racine/build"}")
minutes=${2:-30}
rendu="$construction/tools/ostral-rendu"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

# A song: the demo material, its verses 10 dB under its choruses (the last 20 s of each minute).
(cd "$travail" && "$rendu" --demo 600 > /dev/null)
chanson="volume='if(gte(mod(t,60),40),1,0.316)':eval=frame"
ffmpeg -loglevel error -i "$travail/ostral-demo-entree.wav" -t 240 -af "$chanson" -ar 48000 -sample_fmt s16 \
    -c:a flac "$travail/chanson.flac"
n=0
for frequence in 44100 48000; do
    for volume in 0.3 0.6; do
        n=$((n + 1))
        ffmpeg -loglevel error -ss $((n * 60)) -t 180 -i "$travail/ostral-demo-entree.wav" -af "$chanson,volume=$volume" \
            -ar "$frequence" -sample_fmt s16 -c:a flac "$travail/piste-$n.flac"
    done
done
ffmpeg -loglevel error -stream_loop $(((minutes + 9) / 10 - 1)) -i "$travail/ostral-demo-entree.wav" \
    -t $((minutes * 60)) -af "$chanson" -ar 48000 -sample_fmt s16 -c:a flac "$travail/long.flac"
rm "$travail"/ostral-demo-*.wav
mkdir "$travail/album"

# A number out of the renderer's JSON: the last of its name (the search's, in an album's).
cle() { grep -o "\"$1\": [-0-9.e]*" "$2" | tail -1 | awk '{ print $2 }'; }

# Runs a command `fois` times, its output kept in $travail/sortie; prints the fastest time and
# the largest peak memory.
mesurer() {
    local fois=$1; shift
    for _ in $(seq "$fois"); do
        /usr/bin/time -f "%e %M" -a -o "$travail/temps" "$@" > "$travail/sortie" 2> /dev/null || true
    done
    awk '/^[0-9]/ { if (n++ == 0 || $1 < t) t = $1; if ($2 > m) m = $2 } END { printf "%8.2f s %8.0f MB\n", t, m / 1024 }' "$travail/temps"
    rm "$travail/temps"
}

printf "%-52s %s\n" "what ($(nproc) cores)" "wall time (best of 3), peak memory"
for cible in -14,-1 -12,-1; do
    cible_rendu=$(mesurer 3 "$rendu" --cible "$cible" --json "$travail/chanson.flac" "$travail/cible.wav")
    cp "$travail/sortie" "$travail/cible.json"
    entree=$(printf "%.1f" "$(cle entree_db "$travail/cible.json")")
    abaissement=$(cle abaissement_db "$travail/cible.json")
    printf "%-52s %s\n" "--cible $cible, 4 min song ($(cle rendus "$travail/cible.json") whole renders)" "$cible_rendu"
    if [ "$(awk -v a="$abaissement" 'BEGIN { print (a < 0) }')" = 1 ]; then
        printf "%-52s %s\n" "  (lowered by ${abaissement#-} dB: no plain render sets that)" ""
    else
        printf "%-52s %s\n" "  plain render at Input $entree dB" "$(mesurer 3 "$rendu" --entree "$entree" "$travail/chanson.flac" "$travail/plain.wav")"
    fi
done

album_cible=$(mesurer 3 "$rendu" --album "$travail/album" --cible -16,-1 --json "$travail"/piste-*.flac)
cp "$travail/sortie" "$travail/album.json"
entree=$(printf "%.1f" "$(grep -o '"recherche": {"gain_db": [-0-9.e]*' "$travail/album.json" | awk '{ print $NF }')")
printf "%-52s %s\n" "--album --cible -16,-1, 4 × 3 min ($(cle rendus "$travail/album.json") whole renders)" "$album_cible"
printf "%-52s %s\n" "  plain --album at Input $entree dB" \
    "$(mesurer 3 "$rendu" --album "$travail/album" --entree "$entree" "$travail"/piste-*.flac)"

printf "%-52s %s\n" "--cible -14,-1, $minutes min" "$(mesurer 1 "$rendu" --cible -14,-1 "$travail/long.flac" "$travail/long.wav")"
printf "%-52s %s\n" "  plain render, $minutes min" "$(mesurer 1 "$rendu" "$travail/long.flac" "$travail/long.wav")"
