#!/usr/bin/env bash
# Screenshots of the editor as a user sees it: the built LV2 in jalv.gtk3 (a real LV2 UI host)
# under Xvfb, in the light and the dark theme, with a metronome on a private JACK server pushed
# into the clipper and the limiter, then with other settings, Delta on and Auto listening.
# Usage: scripts/captures-editeur.sh [output folder, default ./captures] [build folder, default ./build]
# Needs the packages of scripts/dependances.sh --tests.
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sortie=$(realpath -m "${1:-captures}")
construction=$(realpath "${2:-$racine/build}")
uri=https://belvane.example/lv2/ostral
travail=$(mktemp -d)
mkdir -p "$sortie"

pids=()
nettoyer() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$travail"
}
trap nettoyer EXIT

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
demarrer_xvfb
pids+=("$xvfb_pid")

echo 'Net/ThemeName "Adwaita"' > "$travail/xsettingsd.conf"
xsettingsd -c "$travail/xsettingsd.conf" > /dev/null 2>&1 &
xsettingsd=$!
pids+=($!)

export JACK_DEFAULT_SERVER="ostral-captures-$$"
export LV2_PATH="$construction/plugin/OstralPlugin_artefacts/Release/LV2"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 1024 > "$travail/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

# Loud low bursts for the clipper and the limiter; quiet bursts at a third of the rate, whose
# samples stay 1.25 dB under their true peak: pushed by 14 dB, their peaks cross the ceiling
# only between samples (ghost peaks).
jack_metro -n metro -b 90 -f 220 -A 0.7 -D 100 > "$travail/metro.log" 2>&1 &
pids+=($!)
jack_metro -n fantome -b 130 -f 16000 -A 0.19 -D 60 > "$travail/fantome.log" 2>&1 &
pids+=($!)

# One screenshot of the window: name, then jalv's settings.
capture() {
    local nom=$1; shift
    local controles=()
    for c in "$@"; do controles+=(-c "ostral_$c"); done
    jalv.gtk3 -n ostral "${controles[@]}" "$uri" > "$travail/jalv.log" 2>&1 &
    local jalv=$!
    for _ in $(seq 100); do jack_lsp 2> /dev/null | grep -q '^ostral:audio_in_2$' && break; sleep 0.1; done
    for entree in ostral:audio_in_1 ostral:audio_in_2; do
        jack_connect metro:90_bpm "$entree"
        jack_connect fantome:130_bpm "$entree"
    done
    sleep 4
    if [[ $nom == *auto* ]]; then
        # The Auto button, top right: listening starts, its progress shows.
        xdotool mousemove 826 30 click 1
        sleep 2.5
    fi
    import -window root -crop 940x520+0+0 +repage "$sortie/$nom.png"
    kill "$jalv"
    wait "$jalv" 2> /dev/null || true
    echo "$sortie/$nom.png"
}

for theme in clair sombre; do
    if [[ $theme == sombre ]]; then
        echo 'Net/ThemeName "Adwaita-dark"' > "$travail/xsettingsd.conf"
        kill -HUP "$xsettingsd"
        sleep 1
    fi
    capture "$theme-pousse" entree=14
    capture "$theme-delta-auto" entree=9 plafond=-3 caractere=20 douceur=80 delta=1
done
