#!/usr/bin/env bash
# Builds the Debian package of Ostral, ostral_VERSION_ARCH.deb, in the build folder, and prints
# its path on the last line.
# Usage: scripts/paquet.sh [build directory, default ./build]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=${1:-"$racine/build"}

"$racine/scripts/dependances.sh" --paquet

# An existing build folder keeps its own configuration (with or without the tests).
cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$construction" --parallel "$(nproc)" \
    --target OstralPlugin_VST3 OstralPlugin_LV2 OstralPlugin_Standalone ostral-rendu ostral-compagnon ostral_paquet_donnees

rm -f "$construction"/ostral_*.deb
(cd "$construction" && cpack -G DEB > /dev/null)
ls "$construction"/ostral_*.deb
