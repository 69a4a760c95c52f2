#!/usr/bin/env bash
# Installs what is missing, builds a Release build and plays: the splash in a window. With no display
# the autopilot plays the whole loop offscreen from a fresh store (splash, menus, a level, results,
# the next level) and a picture of each screen is written; then a short Level1 drive takes pictures
# of the line: the speed board, the red signal and the freight crossing ahead. Extra arguments go to
# the game (see ./run.sh --help).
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
rm -rf "$out" "$data" "$data-line"
mkdir -p "$out"
echo "No display found: the autopilot plays the whole loop offscreen; a picture of each screen goes to $out"
# A frame every 0.2 s of game time: the drive stays exact (physics steps at 0.02 s) and the software
# renderer draws a fifth of the frames.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$exe" --offscreen --autopilot --dt 0.2 \
    --data-dir "$data" --screens "$out" --seconds 600 --log-level warning
# The driver's view along Level1 at run times (seconds) found by looking at the pictures: the 45 board
# ahead, then the red signal with the freight coming, then the freight on the crossing.
echo "A short Level1 drive offscreen: pictures of the speed board, the signal and the freight"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$exe" --offscreen --autopilot --dt 0.2 --scene Level1 \
    --data-dir "$data-line" --script scripts/level1_lineside_drive.json --seconds 240 --log-level warning \
    --screenshot "$out/line-speed-board.png" --at 158 \
    --screenshot "$out/line-signal-freight.png" --at 174 \
    --screenshot "$out/line-freight-crossing.png" --at 184
echo "Screenshots written to $out:"
ls "$out"
