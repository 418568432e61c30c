#!/bin/sh
# CPU time against wall time of a paced windowed run: the game on the SDL2 host under a virtual X display,
# KIV_FRAMES frames (300 by default) of the sample world's title screen. A game that sleeps through its frame
# waits uses a small share of one core; one that busy-waits uses all of it.
#   bench/idle_cpu.sh [build dir, default build/release] [frames]
# Run it by hand; it builds kiv2 and mksample in the build directory when they are missing.
set -e
cd "$(dirname "$0")/.."
build=${1:-build/release}
frames=${2:-300}
if [ ! -x "$build/kiv2" ] || [ ! -x "$build/mksample" ]; then
    ./tools/deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF >/dev/null
    cmake --build "$build" --target kiv2 mksample
fi
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/mksample" "$work/data" >/dev/null
cd "$work/data"
# Only the game's own process is timed, not the X server.
KIV_HOST=sdl KIV_FRAMES=$frames xvfb-run -a bash -c '
    TIMEFORMAT="%R %U %S"
    { time "$0" >/dev/null 2>&1; } 2>"$1"
' "$build/kiv2" "$work/times"
read -r wall user sys <"$work/times"
awk -v w="$wall" -v u="$user" -v s="$sys" -v f="$frames" 'BEGIN {
    cpu = u + s
    printf "%d frames: wall %.2f s, cpu %.2f s (user %.2f, sys %.2f): %.1f %% of one core, %.2f ms cpu a frame\n",
        f, w, cpu, u, s, 100 * cpu / w, 1000 * cpu / f
}'
