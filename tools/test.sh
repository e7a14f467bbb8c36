#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite (GUI tests under Xvfb).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/install-deps.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quarvenith-ccache}"
# Paths relative to the checkout, so a fresh clone in another folder still hits the cache.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build"
cd "$here/build"
ctest --output-on-failure -j2 "$@"
