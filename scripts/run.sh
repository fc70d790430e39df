#!/usr/bin/env bash
# Builds the suite and shows it working on the example MIDI file.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/vellumtide dump examples/c-major-scale.mid
