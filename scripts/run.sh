#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vendrel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
program="${VENDREL_BUILD_DIR:-build}/app/vendrel"
if [[ ! -x "$program" ]]; then
    echo "run: the Vendrel window is not built yet; the code listing library and its tests are all that exist so far." >&2
    exit 1
fi
exec "$program" "$@"
