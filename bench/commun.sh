# What the renderer's timing scripts share: sourced, with the build directory as $1.
# Sets racine, construction, rendu and travail (removed on exit); gives plus_rapide.

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construction=$(realpath "${1:-"$racine/build"}")
rendu="$construction/tools/ostral-rendu"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

# plus_rapide N ARG…: the fastest of N runs of ostral-rendu ARG…, in seconds.
plus_rapide() {
    local fois=$1 meilleur="" debut fin
    shift
    for _ in $(seq "$fois"); do
        debut=$(date +%s.%N)
        "$rendu" "$@" > /dev/null
        fin=$(date +%s.%N)
        meilleur=$(awk -v m="$meilleur" -v d="$debut" -v f="$fin" 'BEGIN { t = f - d; print (m == "" || t < m) ? t : m }')
    done
    echo "$meilleur"
}
