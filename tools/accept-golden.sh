#!/usr/bin/env bash
# Makes the outputs left by failing golden-file tests the new references, after you have reviewed them.
#   tools/accept-golden.sh [build-dir] [name ...]
# Without names every file under <build-dir>/golden-actual/ is accepted; names are paths relative to it
# (e.g. qvx/package_check_robots.txt). Each accepted output is removed from golden-actual.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
[ $# -gt 0 ] && shift
actual="$build/golden-actual"
golden="$here/tests/data/golden"
if [ ! -d "$actual" ]; then
    echo "nothing to accept: $actual does not exist" >&2
    exit 1
fi
if [ $# -eq 0 ]; then
    mapfile -t names < <(cd "$actual" && find . -type f | sed 's|^\./||' | sort)
else
    names=("$@")
fi
if [ ${#names[@]} -eq 0 ]; then
    echo "nothing to accept: $actual is empty"
    exit 0
fi
for name in "${names[@]}"; do
    if [ ! -f "$actual/$name" ]; then
        echo "no actual output named $name" >&2
        exit 1
    fi
    mkdir -p "$(dirname "$golden/$name")"
    if [ -f "$golden/$name" ]; then
        echo "updated  $name"
    else
        echo "added    $name"
    fi
    cp "$actual/$name" "$golden/$name"
    rm "$actual/$name"
done
find "$actual" -type d -empty -delete
echo "review with: git -C \"$here\" diff --stat -- tests/data/golden"
