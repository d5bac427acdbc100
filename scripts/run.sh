#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vendrel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${VENDREL_BUILD_DIR:-build}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "run: no display to open the Vendrel window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset); without one, compile with the command-line front end instead: $build_dir/cli/vendrel-cli --help" >&2
    exit 1
fi
exec "$build_dir/app/vendrel" "$@"
