#!/usr/bin/env bash
# Installs what is missing, builds the window and vendrel-cli (no tests, no
# benchmarks) into build/ (or $VENDREL_RUN_BUILD_DIR), the folder the test
# command builds everything in, and starts Vendrel.
# Extra arguments go to Vendrel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --run
build_dir=${VENDREL_RUN_BUILD_DIR:-build}
VENDREL_BUILD_DIR=$build_dir scripts/build.sh --programs
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "run: no display to open the Vendrel window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset); without one, compile with the command-line front end instead: $build_dir/cli/vendrel-cli --help" >&2
    exit 1
fi
exec "$build_dir/app/vendrel" "$@"
