#!/usr/bin/env bash
# Delivery: the wall time of a three-minute 48 kHz song rendered to a CD's 16-bit 44.1 kHz FLAC,
# beside a plain render of it, and each step apart: the rate conversion, the dither, the FLAC
# encoding.
#
# Usage: bench/livraison.sh [build directory, default ./build]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

(cd "$travail" && "$rendu" --demo 180 > /dev/null)
chanson="$travail/ostral-demo-entree.wav"

simple=$(plus_rapide 3 "$chanson" "$travail/simple.wav")
printf "%-58s %8s %7s\n" "what ($(nproc) cores), 3 min at 48 kHz" "time" "ratio"
ligne() { printf "%-58s %7.2f s %6.2f×\n" "$1" "$2" "$(awk -v a="$2" -v b="$simple" 'BEGIN { print a / b }')"; }
ligne "plain render (WAV 32-bit float, 48 kHz)" "$simple"
ligne "  + conversion to 44.1 kHz (WAV 32-bit float)" "$(plus_rapide 3 --frequence 44100 "$chanson" "$travail/a.wav")"
ligne "  + conversion, 16 bits with TPDF dither (WAV)" "$(plus_rapide 3 --frequence 44100 --bits 16 "$chanson" "$travail/b.wav")"
ligne "  + conversion, 16 bits, dither, FLAC: the CD file" "$(plus_rapide 3 --frequence 44100 --bits 16 "$chanson" "$travail/cd.flac")"
ligne "16 bits with TPDF dither at 48 kHz (WAV), no conversion" "$(plus_rapide 3 --bits 16 "$chanson" "$travail/c.wav")"
ligne "16-bit FLAC at 48 kHz, no conversion" "$(plus_rapide 3 --bits 16 "$chanson" "$travail/d.flac")"
