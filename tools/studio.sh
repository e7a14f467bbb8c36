#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the studio.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build "$here/build-release"
exec "$here/build-release/bin/quarvenith" "$@"
