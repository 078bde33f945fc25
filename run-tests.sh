#!/usr/bin/env bash
# Sets everything up and runs every test: the format check, the whole suite, the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz seed corpora
# through the fuzz targets. GUI tests run under Xvfb when no display is set.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
shared_data=${SHARED_DATA_DIR:-$root/../shared/data}

with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    fi
}

echo "== set-up and build"
tools/setup.sh build -DWARNINGS_AS_ERRORS=ON

echo "== format check"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== tests"
with_display ctest --test-dir build -j 2 --output-on-failure --timeout 600

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
tools/setup.sh build-asan -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
with_display ctest --test-dir build-asan -j 2 --output-on-failure --timeout 1200

echo "== fuzz seed corpora"
CC=clang CXX=clang++ tools/setup.sh build-fuzz -DBUILD_FUZZERS=ON -DBUILD_GUI=OFF \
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
