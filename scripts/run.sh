#!/usr/bin/env bash
# Builds the suite and starts the editor on an example score. Without a display it
# shows the command-line tool at work on the example MIDI file instead.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec build/bin/velledit examples/quavers-and-tuplets.vlm
fi
echo "No display: showing 'vellumtide dump examples/c-major-scale.mid' instead of the editor."
exec build/bin/vellumtide dump examples/c-major-scale.mid
