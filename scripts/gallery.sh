#!/usr/bin/env bash
# Renders every page of the design gallery, in light and dark, to PNG files under build/gallery/.
# Builds the gallery first if needed. Uses a virtual X display when one is at hand (so effects that
# need the GPU path render as on a desktop), else Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/gallery}"
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja
fi
cmake --build build --target corvanel-gallery
rm -rf "$out"
if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1600x2000x24" build/tools/gallery/corvanel-gallery --shots "$out"
else
    QT_QPA_PLATFORM=offscreen build/tools/gallery/corvanel-gallery --shots "$out"
fi
echo "Gallery written to $out"
