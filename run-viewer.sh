#!/usr/bin/env bash
# Sets everything up and starts the viewer on the bundled caffeine molecule (or on FILE).
# Usage: ./run-viewer.sh [FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
(cd "$root" && tools/setup.sh build -DCMAKE_BUILD_TYPE=Release)
# Without FILE the viewer reads caffeine.mindo3.xyz from its working directory, the top of the
# repository; a FILE named relative to where the user stands is kept as it is.
if [ $# -eq 0 ]; then
    cd "$root"
fi
exec "$root/build/quilleron" "$@"
