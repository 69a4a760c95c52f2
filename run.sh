#!/usr/bin/env bash
# Installs what is missing, builds a Release build and plays: the splash in a window. With no display
# the autopilot plays the whole loop offscreen from a fresh store (splash, menus, a level, results,
# the next level) and a picture of each screen is written. Extra arguments go to the game (see
# ./run.sh --help).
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
data="$PWD/out/autopilot-data"
rm -rf "$out" "$data"
mkdir -p "$out"
echo "No display found: the autopilot plays the whole loop offscreen; a picture of each screen goes to $out"
# A frame every 0.2 s of game time: the drive stays exact (physics steps at 0.02 s) and the software
# renderer draws a fifth of the frames.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$exe" --offscreen --autopilot --dt 0.2 \
    --data-dir "$data" --screens "$out" --log-level warning
echo "Screenshots written to $out:"
ls "$out"
