#!/usr/bin/env bash
# The README's recipe for a catalogue on several machines, run as written with GNU parallel and
# rsync, on two local "machines": an ssh stand-in runs each command in a folder of its own.
# Usage: tests/outils/catalogue.sh TOOLS_DIR README.md
set -euo pipefail

outils=$(realpath "$1")
readme=$(realpath "$2")
essai=$(mktemp -d)
trap 'rm -rf "$essai"' EXIT

# The ssh stand-in: options, the host, then the command that a remote shell would run. Like a
# login it sets SHELL, which parallel's remote worker runs the command with: a job started
# without one (CI's) would otherwise hand it no shell, and the command would not run.
cat > "$essai/faux-ssh" <<FIN
#!/bin/sh
SHELL=\$(getent passwd "\$(id -un)" | cut -d: -f7); export SHELL="\${SHELL:-/bin/sh}"
while [ "\${1#-}" != "\$1" ]; do case "\$1" in -l|-p|-o) shift 2 ;; *) shift ;; esac; done
hote=\$1; shift
[ "\$1" = "--" ] && shift
mkdir -p "$essai/machines/\$hote" && cd "$essai/machines/\$hote" && exec sh -c "\$*"
FIN
chmod +x "$essai/faux-ssh"
export PARALLEL_SSH="$essai/faux-ssh" PARALLEL_HOME="$essai/parallel"
mkdir -p "$PARALLEL_HOME" && touch "$PARALLEL_HOME/will-cite"
export PATH="$outils:$PATH"

# A catalogue of two files, one with a space in its name.
mkdir -p "$essai/travail/catalogue"
(cd "$essai" && ostral-rendu --demo 4 > /dev/null)
cp "$essai/ostral-demo-entree.wav" "$essai/travail/catalogue/premier titre.wav"
cp "$essai/ostral-demo-sortie.wav" "$essai/travail/catalogue/second.wav"

# The README's block, as it is.
recette=$(awk '/tests\/outils\/catalogue.sh runs this block/ { dedans = 1; next }
               dedans && /^```$/ { if (vu++) exit; next }
               dedans { print }' "$readme")
[[ -n "$recette" ]] || { echo "FAIL: no recipe found in $readme" >&2; exit 1; }
(cd "$essai/travail" && bash -euo pipefail -c "$recette")

echec=0
for nom in "premier titre" second; do
    json="$essai/travail/$nom.json"
    flac="$essai/travail/$nom-master.flac"
    if ! grep -q '"conforme": true' "$json"; then
        echo "FAIL: $nom: no compliant report in $json" >&2; echec=1
    fi
    if [[ "$(metaflac --show-sample-rate "$flac")/$(metaflac --show-bps "$flac")" != "44100/16" ]]; then
        echo "FAIL: $nom: $flac is not 44.1 kHz 16-bit" >&2; echec=1
    fi
done

# Both files done, with status 0, on both machines, and nothing left on them.
journal="$essai/travail/catalogue.log"
if [[ $(awk -F'\t' 'NR > 1 && $7 == 0' "$journal" | wc -l) -ne 2 ]]; then
    echo "FAIL: the job log does not show two successes:" >&2; cat "$journal" >&2; echec=1
fi
if [[ $(awk -F'\t' 'NR > 1 { print $2 }' "$journal" | sort -u | wc -l) -ne 2 ]]; then
    echo "FAIL: the files did not go to both machines:" >&2; cat "$journal" >&2; echec=1
fi
if [[ -n "$(find "$essai/machines" -type f)" ]]; then
    echo "FAIL: files left on the machines:" >&2; find "$essai/machines" -type f >&2; echec=1
fi

(( echec == 0 )) && echo "catalogue: two files rendered on two machines, reports and masters gathered"
exit $echec
