#!/usr/bin/env bash
# Sets everything up and starts the viewer on the bundled caffeine molecule (or on FILE).
# Usage: ./run-viewer.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh build -DCMAKE_BUILD_TYPE=Release
exec build/quilleron "$@"
