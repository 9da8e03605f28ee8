#!/usr/bin/env bash
# Installs the Debian packages Ostral needs, skipping those already present.
# Usage: scripts/dependances.sh [--tests] [--paquet]
#   --tests:  what the tests, the benchmarks and the package's checks need too
#   --paquet: what making the Debian package needs too
set -euo pipefail

paquets=(
    cmake g++ make pkg-config gettext
    juce-modules-source
    libflac-dev libsoxr-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libavcodec-dev libavutil-dev libswresample-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    fonts-dejavu-core
)

tests=0
for option in "$@"; do
    case "$option" in
        --tests)
            tests=1
            paquets+=(
                libgtest-dev libbenchmark-dev libebur128-dev sndfile-programs flac ffmpeg locales parallel rsync
                jalv jackd2 ardour xvfb xauth valgrind
                clang libclang-rt-14-dev
                xsettingsd xdotool imagemagick
                lv2-dev lilv-utils sordi
                lintian debootstrap
            ) ;;
        --paquet) paquets+=(dpkg-dev file) ;;
        *) echo "dependances: unknown option $option" >&2; exit 2 ;;
    esac
done

manquants=()
for p in "${paquets[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        manquants+=("$p")
    fi
done

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi

if [[ ${#manquants[@]} -eq 0 ]]; then
    echo "dependances: everything is already installed"
else
    echo "dependances: installing ${manquants[*]}"
    # jackd2 would otherwise ask whether to enable real-time scheduling.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
    $sudo apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${manquants[@]}"
fi

# The tools' tests run them under an English and a French locale.
if [[ $tests -eq 1 ]]; then
    for l in en_US fr_FR; do
        if ! locale -a 2>/dev/null | grep -qx "$l.utf8"; then
            echo "dependances: generating the locale $l.UTF-8"
            $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
        fi
    done
fi
