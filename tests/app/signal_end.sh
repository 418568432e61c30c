#!/bin/sh
# Starts the windowed game on a copy of the data, sends it a signal once it runs, and checks that it ends by
# itself within a few seconds. Run under a virtual display: signal_end.sh <kiv2> <data dir> <INT|TERM>
set -u
kiv2=$1 data=$2 sig=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data"/* "$work"/
cd "$work" || exit 1
# A background job of a script starts with SIGINT ignored; the game is given the default back, as a terminal's
# foreground job has it.
env --default-signal=INT KIV_HOST=sdl "$kiv2" >out.txt 2>err.txt &
pid=$!
# Until the game catches both signals (its caught-signal mask: bit 1 SIGINT, bit 14 SIGTERM), up to 30 s on a
# loaded machine.
for _ in $(seq 1 120); do
    caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/"$pid"/status 2>/dev/null)
    [ -n "$caught" ] && [ $((0x$caught & 0x4002)) -eq $((0x4002)) ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the game ended before the signal"; cat err.txt; exit 1
fi
kill -"$sig" "$pid"
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running 5 s after SIG$sig"; kill -KILL "$pid"; exit 1
fi
wait "$pid"
rc=$?
cat err.txt
if [ "$rc" -ne 0 ]; then
    echo "ended with status $rc after SIG$sig"; exit 1
fi
echo "SIG$sig ended the game with status 0"
