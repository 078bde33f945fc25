#!/usr/bin/env bash
# Sets up what the viewer needs, builds it in build/ (Release) and starts it on the bundled
# caffeine molecule (or on FILE).
# Usage: ./run-viewer.sh [FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
lists=viewer
# Without a screen the viewer says to start it under xvfb-run, which this brings along.
[ -n "${DISPLAY:-}" ] || lists=viewer,display
# Every setting is given, so a build folder configured otherwise by hand is set right again.
(cd "$root" && tools/setup.sh "$lists" build -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=OFF \
    -DSANITIZE=OFF -DBUILD_GUI=ON -DBUILD_FUZZERS=OFF -DBUILD_TESTING=OFF)
# Without FILE the viewer finds caffeine.mindo3.xyz beside itself in build/; a FILE named
# relative to where the user stands is kept as it is.
exec "$root/build/quilleron" "$@"
