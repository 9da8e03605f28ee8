#!/usr/bin/env bash
# The Standalone in a real X server follows the system theme both ways, its tooltips included.
# xsettingsd owns XSETTINGS and switches Net/ThemeName as a desktop does.
# Usage: theme.sh STANDALONE
set -euo pipefail

application=$1
travail=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$travail"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
demarrer_xvfb

theme() { echo "Net/ThemeName \"$1\"" > "$travail/xsettingsd.conf"; }
theme Adwaita
xsettingsd -c "$travail/xsettingsd.conf" > /dev/null 2>&1 &
xsettingsd=$!
sleep 0.5
HOME="$travail" "$application" > /dev/null 2>&1 &

# How many pixels of the screen have exactly this colour.
compter() {
    import -window root "$travail/ecran.png"
    convert "$travail/ecran.png" -fill black +opaque "$1" -fill white -opaque "$1" -format "%[fx:round(mean*w*h)]" info:
}

# Waits until at least $2 pixels have colour $1; prints how long it took, fails after $3 ms.
attendre() {
    local debut n ecoule
    debut=$(date +%s%3N)
    while true; do
        n=$(compter "$1")
        ecoule=$(( $(date +%s%3N) - debut ))
        if (( n >= $2 )); then
            echo "$1: $n pixels after $ecoule ms"
            return 0
        fi
        if (( ecoule > $3 )); then
            echo "FAIL: $1 seen on $n pixels only after $ecoule ms" >&2
            return 1
        fi
        sleep 0.1
    done
}

# Rests the pointer on the Delta switch until its tooltip shows, in colour $1. The editor sits
# under the Standalone's title bar and its notice (56 px); the switch's centre is (120, 338).
bulle() {
    local fenetre avant
    fenetre=$(xdotool search --name '^Ostral$' | head -1)
    xdotool mousemove 5 5
    sleep 0.3
    avant=$(compter "$1")
    xdotool mousemove --window "$fenetre" 115 390 mousemove --window "$fenetre" 120 394
    attendre "$1" $(( avant + 8000 )) 4000
    xdotool mousemove 5 5
}

fond_clair='#F4F3F8' fond_sombre='#0A0A0A'
attendre "$fond_clair" 50000 20000
bulle '#FFFFFF'

theme Adwaita-dark
kill -HUP "$xsettingsd"
attendre "$fond_sombre" 50000 2000
bulle '#181F22'

theme Adwaita
kill -HUP "$xsettingsd"
attendre "$fond_clair" 50000 2000
echo "PASS: the window and its tooltips follow the theme both ways"
