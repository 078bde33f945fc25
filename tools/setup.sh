#!/usr/bin/env bash
# Installs the Debian packages of the named lists (only those missing) and builds the project.
# Usage: tools/setup.sh LISTS BUILD_DIR [extra cmake arguments...]
#   LISTS   comma-separated names of package lists in tools/packages/ (viewer, display, tests)
# BUILD_TARGETS, when set, names the targets to build instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
    echo "usage: tools/setup.sh LISTS BUILD_DIR [cmake arguments...]" >&2
    exit 2
fi
lists=$1
build_dir=$2
shift 2

packages=()
IFS=, read -r -a names <<<"$lists"
for name in "${names[@]}"; do
    list="tools/packages/$name.txt"
    if [ ! -f "$list" ]; then
        echo "tools/setup.sh: no package list $list" >&2
        exit 2
    fi
    # One package per line; '#' starts a comment.
    while read -r package _; do
        [ -n "$package" ] && packages+=("$package")
    done < <(sed -e 's/#.*//' "$list")
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
