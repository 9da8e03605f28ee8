#!/usr/bin/env bash
# The README's pictures: a song's loudness over time by `ostral-rendu --mesure --graphique`, its
# verses quiet and its chorus loud, measured against a −14 LUFS target; and the window's
# loudness band in both themes after a quiet verse and a loud chorus, as the editor's test paints
# it. Written into docs/, which the repository ignores: the pictures are made, not kept.
# Usage: scripts/images-readme.sh [build folder with the tests, default ./build]
# Needs the packages of scripts/dependances.sh --tests (Xvfb, ImageMagick).
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=$(realpath "${1:-$racine/build}")
rendu="$construction/tools/ostral-rendu"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
mkdir -p "$racine/docs"

# The demo's dense mix as a 16-bit master, then a song from it: a verse 16 dB down, the chorus,
# two seconds of silence, the verse again.
(cd "$travail" && "$rendu" --demo 60 > /dev/null && "$rendu" --bits 16 ostral-demo-entree.wav master.wav > /dev/null)
/usr/bin/python3 - "$travail" <<'PYTHON'
import array, sys, wave

with wave.open(f"{sys.argv[1]}/master.wav", "rb") as w:
    frequence = w.getframerate()
    echantillons = array.array("h", w.readframes(w.getnframes()))

seconde = 2 * frequence
couplet = array.array("h", (int(x * 0.16) for x in echantillons[:25 * seconde]))
refrain = echantillons[25 * seconde:47 * seconde]
with wave.open(f"{sys.argv[1]}/chanson.wav", "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(frequence)
    w.writeframes((couplet + refrain + array.array("h", [0] * (2 * seconde)) + couplet[:12 * seconde]).tobytes())
PYTHON

"$rendu" --mesure --cible -14,-1 --graphique "$racine/docs/courbe-sonie.png" "$travail/chanson.wav" > /dev/null || true

# The band: the editor's test paints the window, light then dark; the band is cut out of each.
mkdir "$travail/captures"
OSTRAL_CAPTURES="$travail/captures" xvfb-run -a "$construction/tests/plugin/ostral_tests" \
    --gtest_filter=Editeur.CourbeDeSonie > /dev/null
convert "$travail/captures/CourbeDeSonie-clair-1.png" "$travail/captures/CourbeDeSonie-sombre-2.png" \
    -crop 940x60+0+460 +repage -append "$racine/docs/bande-sonie.png"
echo "images-readme: docs/courbe-sonie.png, docs/bande-sonie.png"
