#!/bin/sh
# Starts the windowed game on a copy of the data with a damaged level archive and checks where its error box stands:
# wholly on the screen and, where no window manager places it, its middle over the middle of the game's window. "start": an empty start archive (a short
# box); "level": the mines' archive cut in half and the game sent there (one entry for each file past the cut).
# Run under a virtual display: error_box_place.sh <kiv2> <data dir> <start|level> [none|openbox]
set -u
kiv2=$1 data=$2 case=$3 wm=${4:-}
for tool in xwininfo; do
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
goto=
if [ "$case" = start ]; then
    : >st.lvl
else
    size=$(wc -c <mi.lvl)
    truncate -s $((size / 2)) mi.lvl
    goto=60:1,1,4
fi
if [ "$wm" = openbox ]; then
    command -v openbox >/dev/null 2>&1 || { echo "openbox is missing; skipped"; exit 77; }
    openbox >wm.txt 2>&1 &
    wmpid=$!
    sleep 1
fi
env --default-signal=INT KIV_HOST=sdl KIV_GOTO="$goto" "$kiv2" >out.txt 2>err.txt &
pid=$!
# The windows' names, sizes and places on the screen; the box's title is "Error : 0".
place() {
    xwininfo -root -tree | grep -F "\"$1\"" | head -n 1 | sed 's/.*  \([0-9]*x[0-9]*[-+][0-9-]*[-+][0-9-]*\)  .*/\1/'
}
box=
for _ in $(seq 1 80); do
    box=$(place "Error : 0")
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
if [ -z "$box" ]; then
    if ! kill -0 "$pid" 2>/dev/null && grep -q "Error : 0" err.txt; then
        echo "the display shows no error box; skipped"; exit 77
    fi
    echo "no error box"; cat err.txt; exit 1
fi
sleep 0.5
box=$(place "Error : 0")
game=$(place "Kiv's Vessanth")
screen=$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
echo "box $box, game $game, screen $screen"
managed=0
[ "$wm" = openbox ] && managed=1
awk -v b="$box" -v g="$game" -v s="$screen" -v managed="$managed" 'BEGIN {
    split(b, B, /[x+]/); split(g, G, /[x+]/); split(s, S, /x/)
    if (B[3] < 0 || B[4] < 0 || B[3] + B[1] > S[1] || B[4] + B[2] > S[2]) { print "the box leaves the screen"; exit 1 }
    if (managed) exit 0
    d = (B[3] + B[1] / 2) - (G[3] + G[1] / 2)
    if (d < -4 || d > 4) { print "the box stands " d " px beside the middle of the game window"; exit 1 }
    if (B[4] + B[2] / 2 < G[4] || B[4] + B[2] / 2 > G[4] + G[2]) { print "the box is not over the game window"; exit 1 }
}' || { cat err.txt; exit 1; }
if [ "$case" = level ]; then
    lines=$(grep -c "lies past the end of the archive" err.txt)
    [ "$lines" -ge 5 ] || { echo "stderr has $lines lines of files past the cut, expected every one"; cat err.txt; exit 1; }
fi
kill "$pid"
wait "$pid"
pid=
echo "the error box stands on the screen over the game window"
