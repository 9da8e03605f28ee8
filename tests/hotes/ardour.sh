#!/usr/bin/env bash
# Loads the built LV2 in Ardour, headless (ardour7-lua, dummy backend), on a track of a new
# session, and checks the latency Ardour sees for it.
# Usage: ardour.sh LV2_BUNDLE_DIR URI EXPECTED_LATENCY
set -euo pipefail

export LV2_PATH=$1
uri=$2
latence_attendue=$3
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

cat > "$travail/essai.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$travail/session", "essai", 48000), "no session")
local piste = Session:new_audio_track (2, 2, nil, 1, "piste", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin (Session, "$uri", ARDOUR.PluginType.LV2, "")
assert (not p:isnil (), "Ardour does not find $uri")
assert (piste:add_processor_by_index (p, 0, nil, true) == 0, "Ardour refuses the plug-in on a stereo track")
print ("plugin " .. p:display_name () .. " latency " .. p:signal_latency ())
Session:save_state ("", false, false, false, false, false)
close_session ()
LUA

sortie=$(HOME="$travail" timeout 120 ardour7-lua "$travail/essai.lua" 2>&1 | grep -v '^\[' || true)
echo "$sortie"
grep -q "^plugin Ostral latency $latence_attendue\$" <<< "$sortie" \
    || { echo "FAIL: Ardour does not see Ostral with a latency of $latence_attendue samples"; exit 1; }
echo "PASS: Ardour runs Ostral with a latency of $latence_attendue samples"
