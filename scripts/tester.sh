#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the whole test suite through ctest.
# Usage: scripts/tester.sh [build directory, default ./build]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=${1:-"$racine/build"}

"$racine/scripts/dependances.sh" --tests
"$racine/scripts/construire.sh" "$construction"

(cd "$construction" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

# The libraries and their unit tests again, under ThreadSanitizer, then under AddressSanitizer
# with UndefinedBehaviorSanitizer: any report fails the run.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

for sanitizer in thread address,undefined; do
    dossier="$construction-${sanitizer%%,*}"
    cmake -S "$racine" -B "$dossier" -DCMAKE_BUILD_TYPE=Release -DOSTRAL_SANITIZER="$sanitizer"
    cmake --build "$dossier" --parallel "$(nproc)" --target ostral_tests
    (cd "$dossier" && ctest --output-on-failure --parallel "$(nproc)" --timeout 1800)
done
