#!/usr/bin/env bash
# Checks a built Debian package: lintian finds no error, the two bundles as the package holds
# them pass the validation host at its strictest level, and the package installs, works and
# leaves cleanly in a fresh Debian 12 root (scripts/essai-paquet.sh).
# Usage: scripts/verifier-paquet.sh PAQUET.deb [build directory with the tests, default ./build]
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deb=$(realpath "$1")
construction=${2:-"$racine/build"}
extrait=$(mktemp -d)
trap 'rm -rf "$extrait"' EXIT

echo "verifier-paquet: $(basename "$deb"), $(du -k "$deb" | cut -f1) kB"
dpkg-deb -f "$deb" Depends
lintian --fail-on error "$deb" > "$extrait.lintian" 2>&1 && lintian=0 || lintian=$?
grep -v '^running with root' "$extrait.lintian" || true
rm -f "$extrait.lintian"
(( lintian == 0 ))

dpkg-deb -x "$deb" "$extrait"

# Every manual page names the package's version in its footer, none is empty.
version=$(dpkg-deb -f "$deb" Version)
for page in "$extrait"/usr/share/man/man1/*.gz "$extrait"/usr/share/man/fr/man1/*.gz; do
    premiere=$(zcat "$page" | head -1)
    if [[ "$premiere" != *"\"Ostral $version\""* ]]; then
        echo "verifier-paquet: $(basename "$page"): footer «$premiere», not Ostral $version" >&2
        exit 1
    fi
done
for bundle in "$extrait/usr/lib/vst3/Ostral.vst3" "$extrait/usr/lib/lv2/Ostral.lv2"; do
    xvfb-run -a -s "-screen 0 1280x800x24" "$construction/tools/ostral-valide" "$bundle" | tail -1
done

bash "$racine/scripts/essai-paquet.sh" "$deb"
