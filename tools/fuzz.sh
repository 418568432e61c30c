#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer and runs each for the given seconds on a copy of its corpus,
# as many at a time as there are cores (or FUZZ_JOBS), with leak detection on. Prints one line of figures per
# target. ./tools/fuzz.sh [seconds] [target...]; ./tools/fuzz.sh --build only builds the targets and the game.
set -e
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."

# Per target: the longest input its format needs (bytes) and the seconds one input may take.
limits() {
    case "$1" in
    fuzz_anim) echo 16384 3 ;;              # an 'Anim' resource with a few frames
    fuzz_attract_file) echo 16384 3 ;;      # the 8,192-byte block and the demo after it
    fuzz_camera_image) echo 65536 3 ;;      # 40 strips, each up to the work block's words
    fuzz_comp_sprite4 | fuzz_comp_sprite6) echo 16384 3 ;;
    fuzz_demo) echo 8192 3 ;;
    fuzz_disc_stream | fuzz_stream_ring) echo 40960 3 ;; # a frame of up to 16 sectors of 2,336 bytes
    fuzz_font) echo 65536 3 ;;
    fuzz_frame_codec) echo 32768 3 ;;
    fuzz_game_records | fuzz_item_records | fuzz_logic_gate | fuzz_map_records) echo 1024 3 ;;
    fuzz_input_script | fuzz_settings) echo 8192 3 ;;
    fuzz_lvl_directory) echo 10244 3 ;;    # the size word and the whole directory: 425 entries
    fuzz_lvl_archive) echo 32768 3 ;;      # the whole directory and a few files
    fuzz_map_manager) echo 16384 5 ;;      # the mines path's grid, lines, records and index
    fuzz_mdec_block) echo 65536 3 ;;
    fuzz_palette) echo 1024 3 ;;           # 256 colours and the count
    fuzz_path) echo 16384 3 ;;
    fuzz_quik_save | fuzz_save_block) echo 8192 3 ;;
    fuzz_resource_file) echo 131072 3 ;;   # 64 sectors: more chunks than the heap has handles
    fuzz_resource_loader) echo 32768 3 ;;
    fuzz_sequence | fuzz_sound_bank | fuzz_sound_glue) echo 16384 5 ;;
    *) echo 4096 3 ;;
    esac
}

# One target: fuzz_name seconds. The figures line: executions, executions per second, coverage, features.
run_one() {
    name=$1
    secs=$2
    exe="build/fuzz/fuzz/$name"
    set -- $(limits "$name")
    # Absolute paths: a target may change its working directory.
    work="$PWD/build/fuzz/corpus/$name"
    log="$PWD/build/fuzz/$name.log"
    mkdir -p "$work"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
    if ! "$exe" -max_total_time="$secs" -max_len="$1" -timeout="$2" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$PWD/build/fuzz/$name-" "$work" >"$log" 2>&1; then
        echo "FAILED $name"
        tail -50 "$log"
        return 1
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    printf '%-22s %10s execs %8s/s  cov %6s  ft %6s\n' "$name" "$execs" "$rate" "$cov" "$ft"
}

if [ "$1" = "--one" ]; then
    run_one "$2" "$3"
    exit $?
fi

build_only=
if [ "$1" = "--build" ]; then
    build_only=1
    shift
fi
secs=${1:-5}
[ $# -gt 0 ] && shift
# Line tables only (clang's -g1): enough for the sanitizers' stack traces, and the tree compiles and links faster.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DKIV_FUZZ=ON -DKIV_ASAN=ON -DKIV_UBSAN=ON -DKIV_TESTS=OFF \
    -DKIV_BENCH=OFF -DKIV_LLD=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target kiv_fuzz_targets
if [ -n "$build_only" ]; then
    cmake --build build/fuzz -j "$(nproc)" --target kiv2
    exit 0
fi
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ $# -gt 0 ]; then
    targets="$*"
else
    targets=$(cd build/fuzz/fuzz && ls fuzz_* | grep -v '\.')
fi
printf '%s\n' $targets | xargs -P "${FUZZ_JOBS:-$(nproc)}" -I '{}' sh "$self" --one '{}' "$secs"
