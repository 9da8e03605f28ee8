#!/usr/bin/env bash
# Configures and builds Ostral (plug-in formats, tools, tests and benchmarks) in Release.
# Usage: scripts/construire.sh [build directory, default ./build]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=${1:-"$racine/build"}

cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=Release
cmake --build "$construction" --parallel "$(nproc)"
