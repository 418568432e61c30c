#!/bin/sh
# Starts the windowed game on a copy of the data whose start archive is empty, waits for the error box it shows,
# sends it a signal, and checks that the game and the box end at once, with status 1.
# Run under a virtual display: signal_box_end.sh <kiv2> <data dir> <INT|TERM>
set -u
kiv2=$1 data=$2 sig=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data"/* "$work"/
: >"$work"/st.lvl
cd "$work" || exit 1
env --default-signal=INT KIV_HOST=sdl "$kiv2" >out.txt 2>err.txt &
pid=$!
box=
for _ in $(seq 1 80); do
    box=$(pgrep -P "$pid" | head -n 1)
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
if [ -z "$box" ]; then
    if ! kill -0 "$pid" 2>/dev/null && grep -q "Error : 0" err.txt; then
        # The display cannot draw the box (a virtual display without core fonts): the text went to stderr.
        echo "the display shows no error box; skipped"; exit 77
    fi
    echo "no process shows the error box"; cat err.txt; kill -KILL "$pid" 2>/dev/null; exit 1
fi
sleep 1
if ! kill -0 "$box" 2>/dev/null; then
    # A box the display cannot draw ends at once, and the game then writes its text to stderr and ends.
    for _ in $(seq 1 12); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
    done
    if ! kill -0 "$pid" 2>/dev/null && grep -q "Error : 0" err.txt; then
        echo "the display shows no error box; skipped"; exit 77
    fi
    echo "the error box closed by itself"; cat err.txt; kill -KILL "$pid" 2>/dev/null; exit 1
fi
kill -"$sig" "$pid"
for _ in $(seq 1 12); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running 3 s after SIG$sig"; kill -KILL "$pid"; pkill -KILL -g "$box"; exit 1
fi
wait "$pid"
rc=$?
cat err.txt
# A process of the box's group that is still running (an ended one may wait as a zombie for its reaper).
alive=$(for p in $(pgrep -g "$box"); do
    case "$(ps -o stat= -p "$p")" in Z* | "") ;; *) echo "$p" ;; esac
done)
if [ -n "$alive" ]; then
    echo "the error box outlived the game:"; pgrep -a -g "$box"; pkill -KILL -g "$box"; exit 1
fi
if [ "$rc" -ne 1 ]; then
    echo "ended with status $rc after SIG$sig, expected 1"; exit 1
fi
echo "SIG$sig ended the game and its error box with status 1"
