#!/usr/bin/env bash
# Renders the same files with two builds of ostral-rendu and says whether every output file and
# every report is byte for byte the same, and the loudness measurement and the Auto decision on
# each file too: the check for a change that must not alter the sound.
# The files: a dense mix and a spiky mono track at 44.1, 48 and 96 kHz, lengths that are not a
# multiple of any block size; the settings: defaults, hard, soft, Delta, 24-bit output.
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

reglages=(
    ""
    "--entree 12 --plafond -0,3 --caractere 100 --douceur 0"
    "--entree 6 --plafond -2 --caractere 0 --douceur 100"
    "--entree 9 --delta"
    "--entree 3 --24bits"
)

differences=0
comparaisons=0
for fichier in "$travail"/*.wav; do
    for i in "${!reglages[@]}"; do
        for programme in ancien nouveau; do
            # shellcheck disable=SC2086
            "${!programme}" ${reglages[$i]} "$fichier" "$travail/sortie-$programme.wav" \
                | grep -v "Sortie écrite dans" > "$travail/rapport-$programme.txt"
        done
        comparaisons=$((comparaisons + 1))
        if ! cmp -s "$travail/sortie-ancien.wav" "$travail/sortie-nouveau.wav" \
            || ! cmp -s "$travail/rapport-ancien.txt" "$travail/rapport-nouveau.txt"; then
            echo "DIFFERENT: $(basename "$fichier") ${reglages[$i]:-(réglages par défaut)}"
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

echo "comparer-rendus: $comparaisons comparisons, $differences different"
[[ $differences -eq 0 ]]
