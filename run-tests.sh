#!/usr/bin/env bash
# Sets everything up and runs every test: the format check, the whole suite, the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz seed corpora
# through the fuzz targets. GUI tests run under Xvfb when no display is set.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
shared_data=${SHARED_DATA_DIR:-$root/../shared/data}
shared_data=$(cd "$shared_data" 2>/dev/null && pwd || echo "$shared_data")

# In CI the real files are part of the suite: without them every check of a real file would
# vanish while the run still passed. A developer's run without them skips those tests, saying so.
# The folders the suite reads (the tests, the sweep and the fuzz replays) must each hold files:
# an empty or half-copied shared folder is no better than none.
shared_kinds=(realdata programs sweep orbitals mindo3 excerpts spectra structures)
if [ ! -d "$shared_data" ]; then
    if [ "${CI:-}" = true ]; then
        echo "the shared real files are not at $shared_data: CI cannot judge the readers" >&2
        exit 1
    fi
    echo "no shared real files at $shared_data: the tests of real files will be skipped"
elif [ "${CI:-}" = true ]; then
    missing=()
    for kind in "${shared_kinds[@]}"; do
        [ -n "$(ls -A "$shared_data/$kind" 2>/dev/null)" ] || missing+=("$kind")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "the shared real files at $shared_data lack ${missing[*]}: CI cannot judge the readers" >&2
        exit 1
    fi
fi

# Runs ctest on a build folder and judges the run by its report: skips fail in CI.
run_ctest() {
    local dir=$1
    shift
    local status=0
    ctest --test-dir "$dir" --output-junit junit.xml "$@" || status=$?
    python3 tests/ci/junit-verdict.py "$dir/junit.xml" || status=1
    return $status
}

# One X server for the whole run when no display is set: GUI tests open real windows. The
# server picks a free display itself and reports its number only once it listens there, so no
# other server that starts at the same moment can take the number from under us. It is then
# marked with a root-window property that only this run knows (-noreset keeps it when the
# last client leaves).
start_display() {
    [ -z "${DISPLAY:-}" ] || return 0
    local report
    report=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$report" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    local n=""
    for _ in $(seq 300); do
        kill -0 "$xvfb_pid" 2>/dev/null || break
        # The number is complete once its line end has been written.
        if [ "$(wc -l <"$report")" -ge 1 ]; then
            n=$(head -n 1 "$report")
            break
        fi
        sleep 0.1
    done
    rm -f "$report"
    if [ -z "$n" ]; then
        echo "Xvfb did not report a display" >&2
        exit 1
    fi
    export DISPLAY=":$n"
    display_mark="run-$$-$RANDOM$RANDOM"
    xprop -root -f QUILLERON_TEST_RUN 8s -set QUILLERON_TEST_RUN "$display_mark"
    check_display
}

# The server answering on DISPLAY must be the one started above: still alive, and carrying
# this run's mark.
check_display() {
    [ -n "${xvfb_pid:-}" ] || return 0
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb (process $xvfb_pid) has ended" >&2
        exit 1
    fi
    if ! xprop -root QUILLERON_TEST_RUN 2>/dev/null | grep -qF "\"$display_mark\""; then
        echo "the X server answering on $DISPLAY is not the Xvfb this run started" >&2
        exit 1
    fi
}

echo "== set-up and build"
tools/setup.sh viewer,display,tests build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWARNINGS_AS_ERRORS=ON -DSANITIZE=OFF -DBUILD_GUI=ON -DBUILD_FUZZERS=OFF -DBUILD_TESTING=ON \
    -DSHARED_DATA_DIR="$shared_data"

start_display

echo "== format check"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== tests"
check_display
run_ctest build-tests -j 2 --output-on-failure --timeout 600

echo "== real-file sweep"
# quilleron-inspect on every output of the shared sweep folder and on three cuts of each,
# judged against an independent parser and the files' own tables; any counted fault fails but
# those of tests/ci/reference-faults.tsv, where the file's own lines prove the reference wrong.
sweep=$shared_data/../tools/sweep/sweep.py
if [ -f "$sweep" ] && [ -d "$shared_data/sweep" ]; then
    python3 tests/ci/sweep-gate.py "$sweep" build-tests/quilleron-inspect \
        --files "$shared_data/sweep" --work "$(mktemp -d)"
elif [ "${CI:-}" = true ]; then
    echo "the real-file sweep ($sweep) or its files ($shared_data/sweep) are missing" >&2
    exit 1
else
    echo "the real-file sweep is not here ($sweep): skipped"
fi

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
tools/setup.sh viewer,display,tests build-asan -DCMAKE_BUILD_TYPE=Debug -DWARNINGS_AS_ERRORS=ON \
    -DSANITIZE=ON -DBUILD_GUI=ON -DBUILD_FUZZERS=OFF -DBUILD_TESTING=ON \
    -DSHARED_DATA_DIR="$shared_data"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's software rasterizer keeps worker threads that nothing joins before exit, and the leak
# checker's tracer, stopping every thread at exit, has crashed on one of them (signal 11 after a
# passing test). Drawing on the calling thread leaves only our own threads to stop.
export LP_NUM_THREADS=0
# Mesa's shader disk cache keeps a thread of its own ("disk$0") for the same life; on a newer
# kernel the tracer crashed on it after a third of the window tests. Without the cache no
# thread of Mesa's is left.
export MESA_SHADER_CACHE_DISABLE=true
check_display
# A test that passed can still be reported as failed when LeakSanitizer's tracer crashes on a
# thread at exit (seen again on a view test after it printed PASSED). Only a failure that shows
# that crash runs once more, named; any other failure fails the stage at once.
status=0
ctest --test-dir build-asan -j 2 --output-on-failure --timeout 1200 --output-junit junit.xml ||
    status=$?
if [ "$status" -ne 0 ]; then
    verdict=0
    python3 tests/ci/junit-verdict.py build-asan/junit.xml --tracer-crashes build-asan/rerun.txt ||
        verdict=$?
    [ "$verdict" -eq 3 ] || exit 1
    rerun=$(paste -sd'|' build-asan/rerun.txt)
    run_ctest build-asan --output-on-failure --timeout 1200 -R "^($rerun)\$"
else
    python3 tests/ci/junit-verdict.py build-asan/junit.xml
fi

echo "== fuzz seed corpora"
CC=clang CXX=clang++ BUILD_TARGETS=fuzzers tools/setup.sh viewer,display,tests build-fuzz \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON -DBUILD_GUI=OFF
for fuzzer in build-fuzz/fuzz/*_fuzzer; do
    name=$(basename "$fuzzer" _fuzzer)
    seeds=("fuzz/corpus/$name")
    # Each reader is also replayed over the shared real files of its kind.
    case $name in
    output) kinds=(realdata programs sweep spectra excerpts) ;;
    molden | fchk | cube) kinds=(orbitals) ;;
    structure | input) kinds=(structures) ;;
    *) kinds=() ;;
    esac
    for kind in "${kinds[@]}"; do
        if [ -d "$shared_data/$kind" ]; then
            seeds+=("$shared_data/$kind")
        elif [ "${CI:-}" = true ]; then
            echo "no $shared_data/$kind: the $name reader cannot be replayed over it" >&2
            exit 1
        else
            echo "no $shared_data/$kind: the $name reader is not replayed over it"
        fi
    done
    echo "-- $name"
    "$fuzzer" -runs=0 "${seeds[@]}" 2>&1 | tail -n 2
done
echo "All test stages passed."
