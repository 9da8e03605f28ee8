#!/usr/bin/env bash
# A user's Auto run, end to end: the built LV2's window in jalv.gtk3 under Xvfb, a tone playing
# on a private JACK server, a click on Auto (xdotool): it listens, computes and sets Input; a
# second click puts Input back. The companion application reads Input over the link.
# Usage: auto.sh LV2_BUNDLE_DIR URI OSTRAL_COMPAGNON
set -euo pipefail

export LV2_PATH=$(realpath "$1")   # lilv crashes on a relative one
uri=$2
compagnon=$3
travail=$(mktemp -d)

pids=()
nettoyer() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$travail"
}
trap nettoyer EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
demarrer_xvfb
pids+=("$xvfb_pid")

# A server killed without its clean-up leaves its entry in JACK's shared registry, which holds
# only a few; with no JACK server running at all, those entries are stale.
if ! pgrep -x jackd > /dev/null && ! pgrep -x jackdbus > /dev/null; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* /dev/shm/jack_db-* 2> /dev/null || true
fi

export JACK_DEFAULT_SERVER="ostral-auto-$$"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 1024 > "$travail/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

# The link on ports of this run's own, apart from those of the unit tests (20000 to 31999).
export BELVANE_PORT_ESSAI=$(( 12000 + ($$ % 1000) * 6 ))

# One beat a second lasting nearly the whole second: an almost steady tone.
jack_metro -n ton -b 60 -f 220 -A 0.3 -D 990 -a 1 -d 1 > "$travail/ton.log" 2>&1 &
pids+=($!)
jalv.gtk3 -n ostral "$uri" > "$travail/jalv.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    jack_lsp 2> /dev/null | grep -q '^ostral:audio_in_2$' && jack_lsp | grep -q '^ton:60_bpm$' && break
    sleep 0.1
done
jack_connect ton:60_bpm ostral:audio_in_1
jack_connect ton:60_bpm ostral:audio_in_2

# Input as the companion reads it: "Input 0.0 dB".
entree() { "$compagnon" liste --duree 2.5 | grep -o 'Input [^ ]* dB' | head -1; }

# Waits until Input matches (or not, with !) the pattern; fails after $2 seconds.
attendre_entree() {
    local attendu=$1 limite=$(( $(date +%s) + $2 )) lu
    while (( $(date +%s) < limite )); do
        lu=$(entree || true)
        if [[ $attendu == '!'* ]]; then
            [[ -n $lu && $lu != "${attendu#!}" ]] && { echo "$lu"; return 0; }
        else
            [[ $lu == "$attendu" ]] && { echo "$lu"; return 0; }
        fi
    done
    echo "FAIL: Input reads '$lu', expected $attendu" >&2
    cat "$travail/jalv.log" >&2
    return 1
}

attendre_entree 'Input 0.0 dB' 40

# The window shown before the click: a click on a window not yet mapped is lost, and Auto then
# never listens (seen once in a fresh clone's run).
for _ in $(seq 150); do
    [[ -n $(xdotool search --onlyvisible --name '.' 2> /dev/null) ]] && break
    sleep 0.2
done
xdotool search --onlyvisible --name '.' > /dev/null || { echo "FAIL: no window shown" >&2; cat "$travail/jalv.log" >&2; exit 1; }
sleep 1

# The Auto button, top right of the window.
xdotool mousemove 826 30 click 1
echo "Auto: listening"
apres=$(attendre_entree '!Input 0.0 dB' 90)
echo "Auto applied: $apres"

xdotool mousemove 826 30 click 1
attendre_entree 'Input 0.0 dB' 40
echo "PASS: Auto set Input from a click in the window, a second click put it back"
