#!/usr/bin/env bash
# The Debian package in a fresh minimal Debian 12 root, used as a user would use it: apt installs
# it with nothing but what it declares, lv2ls lists the plug-in, lv2bench runs it, the renderer
# renders its demo, man shows its page in English and in French, the renderer speaks English
# under C and French under a French locale, and apt remove leaves none of its files behind.
# Usage: scripts/essai-paquet.sh PAQUET.deb   (as root: debootstrap and chroot, from the
# system's own Debian mirror)
set -euo pipefail

deb=$(realpath "$1")
racine=$(mktemp -d)
chmod 755 "$racine"   # apt's and man's own users walk it too
nettoyer() {
    umount -R -l "$racine/dev" 2> /dev/null || true
    umount -l "$racine/proc" 2> /dev/null || true
    rm -rf "$racine"
}
trap nettoyer EXIT

miroir=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2> /dev/null | grep -v security | head -1 || true)
miroir=${miroir:-$(sed -n 's/^deb *\(http[^ ]*\) .*/\1/p' /etc/apt/sources.list 2> /dev/null | head -1 || true)}
miroir=${miroir:-http://deb.debian.org/debian}

echo "essai-paquet: a minimal bookworm root from $miroir"
debootstrap --variant=minbase bookworm "$racine" "$miroir" > "$racine.journal" 2>&1 || { tail "$racine.journal"; exit 1; }
rm -f "$racine.journal"
mount -t proc proc "$racine/proc"
mount --rbind /dev "$racine/dev"
cp "$deb" "$racine/tmp/"

dans() { chroot "$racine" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# The tools that check the package come first, so that whatever comes after is the package's.
dans apt-get update -q > /dev/null
dans apt-get install -y -q --no-install-recommends lilv-utils man-db > /dev/null
dans find / -xdev -not -path '/tmp/*' -not -path '/proc/*' -not -path '/var/*' > "$racine/tmp/avant"

dans apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" | grep -E '^(Setting up|The following NEW)' || true
dans dpkg -L ostral > "$racine/tmp/fichiers"

uri=https://belvane.example/lv2/ostral
dans lv2ls | grep -qx "$uri" && echo "lv2ls: $uri"
dans lv2bench "$uri" | tail -2
dans sh -c 'cd /tmp && ostral-rendu --demo 2' | tail -3
# The codecs come with the package's dependencies (libavcodec and its encoders).
dans sh -c 'cd /tmp && ostral-rendu --mesure --codec aac:128,mp3:192,opus:96,vorbis:128 ostral-demo-sortie.wav' | grep -A4 -i 'decod'
dans sh -c 'cd /tmp && ostral-rendu --mesure --codec=opus:96 --json ostral-demo-sortie.wav' | grep -q '"codec": "opus:96"' 
dans man -P cat ostral-rendu | head -6
dans man -L fr -P cat ostral-rendu | grep -m1 -A1 '^NOM'
# Messages: the English catalogue from /usr/share/locale, French with no locale generated.
anglais=$(dans sh -c 'ostral-rendu --measur x.wav 2>&1 || true')
francais=$(dans env LANG=fr_FR.UTF-8 sh -c 'ostral-rendu --measur x.wav 2>&1 || true')
printf '%s\n%s\n' "$anglais" "$francais"
grep -q 'unknown option: --measur (did you mean --measure?)' <<< "$anglais"
grep -q 'option inconnue : --measur' <<< "$francais"
dans ostral-rendu --version

dans apt-get remove -y -q ostral > /dev/null
restes=0
while read -r f; do
    if [[ -e "$racine$f" ]] && ! grep -qx "$f" "$racine/tmp/avant"; then
        echo "FAIL: $f is still there after apt remove" >&2
        restes=1
    fi
done < "$racine/tmp/fichiers"
(( restes == 0 )) && echo "apt remove: none of the package's $(wc -l < "$racine/tmp/fichiers") paths left"
exit $restes
