#!/usr/bin/env bash
# The LV2 bundle as LV2's own tools see it: its description validates against the LV2 vocabularies
# installed on the machine with no error, and a simple host that neither bounds its blocks nor passes
# options (lv2bench) loads and runs it, in blocks longer than the wrapper prepares for, cleanly
# under memcheck.
# Usage: lv2.sh LV2_BUNDLE_DIR URI
set -euo pipefail

export LV2_PATH=$(realpath "$1")
uri=$2

rapport=$(cd "$LV2_PATH/Ostral.lv2" && lv2_validate manifest.ttl dsp.ttl ui.ttl 2>&1) || true
if ! grep -q '^Found 0 errors' <<< "$rapport"; then
    echo "$rapport"
    echo "FAIL: lv2_validate finds errors in the bundle's description"
    exit 1
fi
grep '^Found' <<< "$rapport"

sortie=$(lv2bench -b 10000 -n 40000 "$uri" 2>&1)
echo "$sortie"
grep -q "^[0-9.]* $uri\$" <<< "$sortie" || { echo "FAIL: lv2bench did not run $uri"; exit 1; }

valgrind -q --error-exitcode=3 lv2bench -b 10000 -n 30000 "$uri"
echo "PASS: 0 errors in the description; lv2bench runs it in blocks of 10000 samples"
