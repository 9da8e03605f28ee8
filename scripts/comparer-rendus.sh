#!/usr/bin/env bash
# Renders the same files with two builds of ostral-rendu and says whether every output file and
# every report is byte for byte the same, and the loudness measurement and the Auto decision on
# each file too: the check for a change that must not alter the sound.
# The files: a dense mix and a spiky mono track at 44.1, 48 and 96 kHz, lengths that are not a
# multiple of any block size; the settings: defaults, hard, soft, Delta, 24-bit output, a CD's
# FLAC (converted, 16-bit, dithered), targets, and the JSON report; then an album of all of them
# to a target, with its JSON.
#
# Usage: scripts/comparer-rendus.sh ANCIEN_OSTRAL_RENDU NOUVEAU_OSTRAL_RENDU
set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 ANCIEN_OSTRAL_RENDU NOUVEAU_OSTRAL_RENDU" >&2
    exit 2
fi

# The reports in French, the language every build before the English catalogue wrote.
export LC_ALL=fr_FR.UTF-8
unset LANGUAGE

ancien=$(realpath "$1")
nouveau=$(realpath "$2")
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

# Deterministic inputs, 16-bit WAV, written without any audio tool.
/usr/bin/python3 - "$travail" <<'EOF'
import math, random, struct, sys, wave

def ecrire(nom, frequence, canaux, secondes, echantillon):
    n = int(secondes * frequence) + 333
    with wave.open(f"{sys.argv[1]}/{nom}", "wb") as w:
        w.setnchannels(canaux)
        w.setsampwidth(2)
        w.setframerate(frequence)
        donnees = bytearray()
        for k in range(n):
            for c in range(canaux):
                v = max(-1.0, min(1.0, echantillon(k / frequence, c)))
                donnees += struct.pack("<h", int(round(v * 32767)))
        w.writeframes(bytes(donnees))

for f in (44100, 48000, 96000):
    hasard = random.Random(f)
    def mix(t, c):
        temps = t % 0.5
        kick = math.exp(-temps * 18) * math.sin(2 * math.pi * (50 + 90 * math.exp(-temps * 30)) * temps)
        accord = sum(0.12 * math.sin(2 * math.pi * h * t * (1 + 0.01 * c)) for h in (220, 277.18, 329.63))
        return 0.8 * kick + 0.4 * math.sin(2 * math.pi * 55 * t) + accord + 0.1 * (hasard.random() * 2 - 1)
    ecrire(f"mix-{f}.wav", f, 2, 3.0, mix)

    def pointes(t, c):
        # Alternating full-scale pairs every 0.25 s: inter-sample peaks for the ghost counter.
        k = int(t * f)
        return (0.99 if k % 2 else -0.99) if (k % (f // 4)) < 6 else 0.3 * math.sin(2 * math.pi * 997 * t)
    ecrire(f"pointes-{f}.wav", f, 1, 2.0, pointes)
EOF

# Each: the options, then the output's extension.
reglages=(
    "|wav"
    "--entree 12 --plafond -0,3 --caractere 100 --douceur 0|wav"
    "--entree 6 --plafond -2 --caractere 0 --douceur 100|wav"
    "--entree 9 --delta|wav"
    "--entree 3 --24bits|wav"
    "--frequence 44100 --bits 16 --entree 4|flac"
    "--cible -14,-1|wav"
    "--cible -9 --caractere 80 --bits 24|aif"
    "--entree 5 --json|wav"
)

differences=0
comparaisons=0
for fichier in "$travail"/*.wav; do
    for i in "${!reglages[@]}"; do
        options=${reglages[$i]%|*}
        extension=${reglages[$i]##*|}
        for programme in ancien nouveau; do
            # shellcheck disable=SC2086
            "${!programme}" $options "$fichier" "$travail/sortie-$programme.$extension" \
                | sed -e "s|$travail/sortie-$programme|SORTIE|g" | grep -v "Sortie écrite dans" > "$travail/rapport-$programme.txt" || true
        done
        comparaisons=$((comparaisons + 1))
        if ! cmp -s "$travail/sortie-ancien.$extension" "$travail/sortie-nouveau.$extension" \
            || ! cmp -s "$travail/rapport-ancien.txt" "$travail/rapport-nouveau.txt"; then
            echo "DIFFERENT: $(basename "$fichier") ${options:-(réglages par défaut)}"
            diff "$travail/rapport-ancien.txt" "$travail/rapport-nouveau.txt" || true
            differences=$((differences + 1))
        fi
    done
    for mode in --mesure --auto; do
        comparaisons=$((comparaisons + 1))
        if ! diff <("$ancien" "$mode" "$fichier" 2>&1) <("$nouveau" "$mode" "$fichier" 2>&1); then
            echo "DIFFERENT: $mode $(basename "$fichier")"
            differences=$((differences + 1))
        fi
    done
done

# The album to a target: every output and the report.
for programme in ancien nouveau; do
    mkdir -p "$travail/album-$programme"
    "${!programme}" --cible -12,-1 --json --album "$travail/album-$programme" "$travail"/*.wav \
        | sed -e "s|$travail/album-$programme|ALBUM|g" > "$travail/album-$programme.json" 2>/dev/null || true
done
comparaisons=$((comparaisons + 1))
if ! diff -r "$travail/album-ancien" "$travail/album-nouveau" >/dev/null \
    || ! cmp -s "$travail/album-ancien.json" "$travail/album-nouveau.json"; then
    echo "DIFFERENT: --cible -12,-1 --json --album"
    diff "$travail/album-ancien.json" "$travail/album-nouveau.json" || true
    differences=$((differences + 1))
fi

echo "comparer-rendus: $comparaisons comparisons, $differences different"
[[ $differences -eq 0 ]]
