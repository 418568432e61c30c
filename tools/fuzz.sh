#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer and runs each for the given seconds on a copy of its corpus.
set -e
cd "$(dirname "$0")/.."
secs=${1:-5}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DKIV_FUZZ=ON -DKIV_ASAN=ON -DKIV_UBSAN=ON -DKIV_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"
export ASAN_OPTIONS="detect_leaks=0"
for exe in build/fuzz/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name=$(basename "$exe")
    # Absolute paths: a target may change its working directory.
    work="$PWD/build/fuzz/corpus/$name"
    mkdir -p "$work"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
    echo "fuzzing $name for ${secs}s"
    "$exe" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$PWD/build/fuzz/" \
        "$work" 2>"build/fuzz/$name.log" || {
        tail -50 "build/fuzz/$name.log"; exit 1; }
done
