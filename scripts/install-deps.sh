#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; only what is missing.
# Usage: scripts/install-deps.sh [--fuzz] [--glyphs]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config make clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-svg-dev librtmidi-dev fonts-liberation2 libfreetype-dev lilypond-fonts
    poppler-utils
    libfluidsynth-dev fluid-soundfont-gm fluidsynth
    jackd2 libjack-jackd2-dev xvfb xdotool openbox midicsv csound
    libx11-dev libpng-dev desktop-file-utils shared-mime-info
    libpugixml-dev libzip-dev libxml2-utils musescore3 lilypond
)
for flag in "$@"; do
    case "$flag" in
        --fuzz) packages+=(clang-14 libclang-rt-14-dev libxml2-dev) ;;
        # Only to remake the notation pictures (tools/glyphs); the build does not need them.
        --glyphs) packages+=(libfreetype-dev libpng-dev lilypond-fonts) ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# sudo resets the environment, so the front end is passed through env.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
