#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the whole test suite through ctest.
# Usage: scripts/tester.sh [build directory, default ./build]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=${1:-"$racine/build"}

"$racine/scripts/dependances.sh" --tests
"$racine/scripts/construire.sh" "$construction"

cd "$construction"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
