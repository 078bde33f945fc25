#!/usr/bin/env bash
# Sets everything up and runs every test: the format check, the whole suite, the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz seed corpora
# through the fuzz targets. GUI tests run under Xvfb when no display is set.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
shared_data=${SHARED_DATA_DIR:-$root/../shared/data}

# One X server for the whole run when no display is set: GUI tests open real windows.
start_display() {
    [ -z "${DISPLAY:-}" ] || return 0
    local n=99
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb did not start on $DISPLAY" >&2
    exit 1
}

echo "== set-up and build"
tools/setup.sh build -DWARNINGS_AS_ERRORS=ON

start_display

echo "== format check"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== tests"
ctest --test-dir build -j 2 --output-on-failure --timeout 600

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
tools/setup.sh build-asan -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan -j 2 --output-on-failure --timeout 1200

echo "== fuzz seed corpora"
CC=clang CXX=clang++ BUILD_TARGETS=fuzzers tools/setup.sh build-fuzz -DBUILD_FUZZERS=ON -DBUILD_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
for fuzzer in build-fuzz/fuzz/*_fuzzer; do
    name=$(basename "$fuzzer" _fuzzer)
    seeds=("fuzz/corpus/$name")
    # The output reader is also replayed over the real output files when they are present.
    if [ "$name" = output ] && [ -d "$shared_data/realdata" ]; then
        seeds+=("$shared_data/realdata")
    fi
    echo "-- $name"
    "$fuzzer" -runs=0 "${seeds[@]}" 2>&1 | tail -n 2
done
echo "All test stages passed."
