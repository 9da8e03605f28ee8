#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the whole test suite through ctest.
# Usage: scripts/tester.sh [build directory, default ./build]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=${1:-"$racine/build"}

"$racine/scripts/dependances.sh" --tests
"$racine/scripts/construire.sh" --tests "$construction"

(cd "$construction" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

# Under libFuzzer and AddressSanitizer, each for a bounded time: the link's frame reader and
# message handling, the renderer's file readers, a saved state's reading. Findings stop the run;
# the corpora grow in the build folder from run to run.
dossier="$construction-fuzz"
cmake -S "$racine" -B "$dossier" -DCMAKE_BUILD_TYPE=Release -DOSTRAL_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$dossier" --parallel "$(nproc)" --target fuzz_liaison fuzz_lecture fuzz_etat
mkdir -p "$dossier/corpus" "$dossier/graines" "$dossier/corpus-lecture" "$dossier/corpus-etat"

# Seeds: well-formed frames of each kind the link reads, one cut short, one nested deep.
graine() {  # graine NAME PAYLOAD [ANNOUNCED LENGTH]
    local n=${3:-${#2}}
    {
        printf 'VLEB'
        printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8 & 255)))\\x00\\x00"
        printf '%s' "$2"
    } > "$dossier/graines/$1"
}
graine regler-brut '{"type":"regler","parametre":"entree","brut":6.5}'
graine regler-valeur '{"type":"regler","parametre":"plafond","valeur":0.5}'
graine bienvenue '{"type":"bienvenue"}'
graine autre "{\"type\":\"autre\",\"liste\":[1,[2,{\"a\":'b'}]],\"texte\":\"\\u00e9\\\"[\"}"
graine tronquee '{"type":"regler"' 100
graine profonde "$(printf '%.0s[' $(seq 40))"

"$dossier/tests/fuzz/fuzz_liaison" -max_total_time="${OSTRAL_DUREE_FUZZ:-60}" -max_len=16384 -timeout=10 \
    -print_final_stats=1 "$dossier/corpus" "$dossier/graines"

# Seeds for the readers: small valid WAV, AIFF and FLAC files, and states, written by the
# renderer and the test programs just built.
graines="$dossier/graines-fichiers"
mkdir -p "$graines"
OSTRAL_GRAINES="$graines" "$construction/tests/ostral_tests_outils" --gtest_filter='LectureAudio.EcrireDesGraines' >/dev/null
"$dossier/tests/fuzz/fuzz_lecture" -max_total_time="${OSTRAL_DUREE_FUZZ:-60}" -max_len=65536 -timeout=10 \
    -print_final_stats=1 "$dossier/corpus-lecture" "$graines/fichiers"
"$dossier/tests/fuzz/fuzz_etat" -max_total_time="${OSTRAL_DUREE_FUZZ:-60}" -max_len=65536 -timeout=10 \
    -print_final_stats=1 "$dossier/corpus-etat" "$graines/etats"

# The libraries and their unit tests again, under ThreadSanitizer, then under AddressSanitizer
# with UndefinedBehaviorSanitizer, with the renderer (its threads under the first, its error
# paths under the second): any report fails the run.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

for sanitizer in thread address,undefined; do
    dossier="$construction-${sanitizer%%,*}"
    cmake -S "$racine" -B "$dossier" -DCMAKE_BUILD_TYPE=Release -DOSTRAL_TESTS=ON -DOSTRAL_SANITIZER="$sanitizer"
    cibles=(ostral_tests_moteur ostral_tests_belvane ostral_tests ostral-rendu)
    cmake --build "$dossier" --parallel "$(nproc)" --target "${cibles[@]}"
    (cd "$dossier" && ctest --output-on-failure --parallel "$(nproc)" --timeout 1800)
done
