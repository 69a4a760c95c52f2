#!/usr/bin/env bash
# Installs what is missing, builds a Release build and plays. With no display it drives a level
# headless and writes screenshots. Extra arguments go to the game (see ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
korvane_install_deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target korvane-rail
exe=build/release/app/korvane-rail
if [ $# -gt 0 ]; then
    exec "$exe" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$exe"
fi
out="$PWD/out/screenshots"
mkdir -p "$out"
echo "No display found: playing headless (offscreen) with the autopilot; screenshots go to $out"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$exe" --offscreen --autopilot --scene Level1 --dt 0.05 --seconds 40 \
    --screenshot "$out/shot-05s.png" --at 5 \
    --screenshot "$out/shot-20s.png" --at 20 \
    --screenshot "$out/shot-35s.png" --at 35
echo "Screenshots written to $out"
