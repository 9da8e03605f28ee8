#!/usr/bin/env bash
# Configures and builds Ostral in Release.
# Usage: scripts/construire.sh [--tests] [build directory, default ./build]
#   without --tests: the plug-in formats and the offline renderer only, nothing else configured
#                    or built (the packages of scripts/dependances.sh suffice)
#   --tests:         everything: plug-in, tools, tests and benchmarks
#                    (packages of scripts/dependances.sh --tests)
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tests=OFF
construction="$racine/build"

for a in "$@"; do
    case "$a" in
        --tests) tests=ON ;;
        -*) echo "construire: unknown option $a" >&2; exit 2 ;;
        *) construction=$a ;;
    esac
done

cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=Release -DOSTRAL_TESTS="$tests"

if [[ $tests == ON ]]; then
    cmake --build "$construction" --parallel "$(nproc)"
else
    cmake --build "$construction" --parallel "$(nproc)" \
        --target OstralPlugin_VST3 OstralPlugin_LV2 OstralPlugin_Standalone ostral-rendu
fi
