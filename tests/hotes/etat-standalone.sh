#!/usr/bin/env bash
# The Standalone keeps its state in its settings file: a damaged one (XML nested 100 000 deep, a
# size prefix of -1) must not bring it down at launch. Each is put in an empty home; the
# application must still be running four seconds later.
# Usage: etat-standalone.sh STANDALONE
set -euo pipefail

application=$1
travail=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$travail"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
demarrer_xvfb

# The framework's base64 ("size." then six bits a character, lowest first) of a state blob.
/usr/bin/python3 - "$travail" <<'PY'
import os, struct, sys
xml = (b'<?xml version="1.0" encoding="UTF-8"?> <OSTRAL><PARAM id="entree" value="9"/>'
       + b'<a>' * 100000 + b'</a>' * 100000 + b'</OSTRAL>')
blob = b'VC2!' + struct.pack('<I', len(xml)) + xml + b'\0'
table = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'
bits = int.from_bytes(blob, 'little')
profond = str(len(blob)) + '.' + ''.join(table[(bits >> (6 * i)) & 63] for i in range((len(blob) * 8 + 5) // 6))
for nom, valeur in (('profond', profond), ('moins-un', '-1.AAAA'), ('quatre-milliards', '4294967295.AAAA')):
    os.makedirs(os.path.join(sys.argv[1], nom, '.config'))
    with open(os.path.join(sys.argv[1], nom, '.config', 'Ostral.settings'), 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                '  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' % valeur)
PY

echec=0
for nom in profond moins-un quatre-milliards; do
    HOME="$travail/$nom" "$application" > /dev/null 2>&1 &
    pid=$!
    sleep 4
    if kill -0 "$pid" 2>/dev/null; then
        echo "$nom: still running"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    else
        wait "$pid" && code=0 || code=$?
        echo "FAIL: $nom: the Standalone ended with status $code" >&2
        echec=1
    fi
done
exit $echec
