#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, skipping what is present.
set -euo pipefail
packages=(
    cmake ninja-build ccache g++ pkg-config xz-utils
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-qpa-plugins
    libgl-dev libglu1-mesa-dev libgl1-mesa-dri libsdl2-dev libgif-dev
    libegl-dev libegl-mesa0 libopengl-dev libpng-dev
    xvfb xauth fonts-dejavu-core povray
    libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
    lua5.4 liblua5.4-dev slurm-wlm munge ffmpeg leocad
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
