#!/usr/bin/env bash
# Loads the built LV2 in jalv, an independent LV2 host, on a private JACK server with the dummy
# backend, and checks that JACK sees the plug-in's ports with the latency it reports.
# Usage: jalv.sh LV2_BUNDLE_DIR URI EXPECTED_LATENCY
set -euo pipefail

dossier=$1
uri=$2
latence_attendue=$3

serveur="ostral-essais"
client="ostral_jalv_$$"
journal=$(mktemp -d)
export JACK_DEFAULT_SERVER=$serveur
export LV2_PATH=$dossier

pids=()
nettoyer() {
    exec 3>&- 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$journal"
}
trap nettoyer EXIT

# A server killed without its clean-up leaves its entry in JACK's shared registry, which holds
# only a few; with no JACK server running at all, those entries are stale.
if ! pgrep -x jackd > /dev/null && ! pgrep -x jackdbus > /dev/null; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* /dev/shm/jack_db-* 2> /dev/null || true
fi

jackd -n "$serveur" --no-realtime -d dummy -r 48000 -p 1024 > "$journal/jackd.log" 2>&1 &
pids+=($!)

pret=""
for _ in $(seq 300); do
    if jack_lsp > /dev/null 2>&1; then pret=1; break; fi
    sleep 0.1
done
[[ -n "$pret" ]] || { cat "$journal/jackd.log"; echo "FAIL: the JACK server did not start"; exit 1; }

# jalv reads commands on standard input: a pipe held open by this script keeps it running.
mkfifo "$journal/commandes"
stdbuf -oL jalv -s -n "$client" -c ostral_entree=6 "$uri" < "$journal/commandes" > "$journal/jalv.log" 2>&1 &
pids+=($!)
exec 3> "$journal/commandes"

ports=""
for _ in $(seq 100); do
    ports=$(jack_lsp -l 2>/dev/null | grep -A2 "^$client:audio_out_1" || true)
    if grep -q "playback latency = \[ $latence_attendue $latence_attendue \]" <<< "$ports" \
        && grep -q "ostral_entree = 6" "$journal/jalv.log"; then
        break
    fi
    sleep 0.1
done

cat "$journal/jalv.log"
echo "$ports"

grep -q "Plugin: *$uri" "$journal/jalv.log" || { echo "FAIL: jalv did not load $uri"; exit 1; }
grep -q "ostral_entree = 6" "$journal/jalv.log" || { echo "FAIL: the Input control was not set"; exit 1; }
for p in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    jack_lsp | grep -q "^$client:$p\$" || { echo "FAIL: no port $p"; exit 1; }
done
grep -q "playback latency = \[ $latence_attendue $latence_attendue \]" <<< "$ports" \
    || { echo "FAIL: JACK does not see a latency of $latence_attendue samples"; exit 1; }
echo "PASS: jalv loaded $uri with a latency of $latence_attendue samples"
