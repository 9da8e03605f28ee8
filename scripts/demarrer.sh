#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds Ostral, installs the plug-in where
# hosts look, and runs the offline renderer on a file (or on a built-in demo sound).
#
# Usage: scripts/demarrer.sh [--vst3 DIR] [--lv2 DIR] [ostral-rendu options and files]
#   --vst3 DIR   where the VST3 goes (default $OSTRAL_VST3_DIR, else ~/.vst3)
#   --lv2 DIR    where the LV2 goes (default $OSTRAL_LV2_DIR, else ~/.lv2)
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction="$racine/build"
dossier_vst3=${OSTRAL_VST3_DIR:-"$HOME/.vst3"}
dossier_lv2=${OSTRAL_LV2_DIR:-"$HOME/.lv2"}
rendu=()

erreur() { echo "demarrer: $*" >&2; exit 2; }

while [[ $# -gt 0 ]]; do
    case "$1" in
        --vst3|--lv2)
            [[ $# -ge 2 && -n $2 ]] || erreur "$1 needs a folder"
            if [[ $1 == --vst3 ]]; then dossier_vst3=$2; else dossier_lv2=$2; fi
            shift 2 ;;
        *) rendu+=("$1"); shift ;;
    esac
done

"$racine/scripts/dependances.sh"
"$racine/scripts/construire.sh" "$construction"

artefacts="$construction/plugin/OstralPlugin_artefacts/Release"
mkdir -p "$dossier_vst3" "$dossier_lv2" 2>/dev/null || erreur "cannot create $dossier_vst3 or $dossier_lv2"
rm -rf "$dossier_vst3/Ostral.vst3" "$dossier_lv2/Ostral.lv2"
cp -r "$artefacts/VST3/Ostral.vst3" "$dossier_vst3/" 2>/dev/null || erreur "cannot write in $dossier_vst3"
cp -r "$artefacts/LV2/Ostral.lv2" "$dossier_lv2/" 2>/dev/null || erreur "cannot write in $dossier_lv2"
echo "Installed $dossier_vst3/Ostral.vst3 and $dossier_lv2/Ostral.lv2"
echo "Standalone application: $artefacts/Standalone/Ostral"
echo

# Nothing asked: the demo sound. The renderer says in one line what is wrong with a file or an
# option.
if [[ ${#rendu[@]} -eq 0 ]]; then
    rendu=(--demo 8)
fi
exec "$construction/tools/ostral-rendu" "${rendu[@]}"
