#!/bin/sh
# Starts the windowed game in a level, presses F11 twice and checks that the window first covers the display with
# the whole picture and then stands where it stood with the picture it had. Without a window manager nobody carries
# a full-screen request out, so the game places the window itself; with one, the manager does it.
# Run under a virtual display larger than the window: full_screen_toggle.sh <kiv2> <data dir> [none|openbox]
set -u
kiv2=$1 data=$2 wm=${3:-}
for tool in xdotool xwininfo import compare convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing; skipped"; exit 77; }
done
work=$(mktemp -d)
pid= wmpid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$data"/. "$work"/
cd "$work" || exit 1
if [ "$wm" = openbox ]; then
    command -v openbox >/dev/null 2>&1 || { echo "openbox is missing; skipped"; exit 77; }
    openbox >wm.txt 2>&1 &
    wmpid=$!
    sleep 1
fi
env KIV_HOST=sdl KIV_GOTO=60:1,1,4 "$kiv2" >out.txt 2>err.txt &
pid=$!
id=
for _ in $(seq 1 80); do
    id=$(xdotool search --name "Kiv's Vessanth" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.25
done
[ -n "$id" ] || { echo "no game window"; cat err.txt; exit 1; }
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print w "x" h "+" x "+" y}'
}
screen=$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h "+0+0"}')
sleep 4 # into the level
before=$(geometry "$id")
import -window root before.png
convert before.png -crop "$before" +repage window.png
press() {
    if [ "$wm" = openbox ]; then xdotool windowactivate --sync "$id" key F11; else xdotool windowfocus "$id" key F11; fi
}
wait_for() {
    for _ in $(seq 1 20); do
        [ "$(geometry "$id")" = "$1" ] && return 0
        sleep 0.25
    done
    return 1
}
# The picture against the windowed one: a few guards move between the shots, a zoomed or cropped picture is far off.
same_picture() {
    d=$(compare -metric RMSE window.png "$1" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
    awk -v d="$d" 'BEGIN{exit !(d < 0.10)}' || { echo "$2: the picture differs by $d"; return 1; }
}
press
wait_for "$screen" || { echo "after F11 the window is $(geometry "$id"), not $screen"; exit 1; }
sleep 0.5
import -window root full.png
convert full.png -resize 640x480\! full_small.png
same_picture full_small.png "full screen" || exit 1
press
wait_for "$before" || { echo "after the second F11 the window is $(geometry "$id"), not $before"; exit 1; }
sleep 0.5
import -window root back.png
convert back.png -crop "$before" +repage back_window.png
same_picture back_window.png "back in the window" || exit 1
if grep -v "^kiv2: SDL" err.txt | grep -q .; then
    echo "stderr:"; cat err.txt; exit 1
fi
echo "F11 covers the display ($screen) with the whole picture and the second F11 brings back $before"
