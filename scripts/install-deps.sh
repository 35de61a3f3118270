#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build and test the plug-ins.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    juce-modules-source
    libasound2-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libx11-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev
    libfftw3-dev libboost-math-dev
    libgtest-dev libbenchmark-dev
    lilv-utils xvfb xauth
)

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi

"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
