#!/usr/bin/env bash
# Installs what is missing, builds the programs and the suites (not the
# benchmarks, which no test runs), and runs every test suite. Extra arguments
# go to CMake's configure step (the CI passes -DVENDREL_WARNINGS_AS_ERRORS=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh --tests "$@"
ctest --test-dir "${VENDREL_BUILD_DIR:-build}" --output-on-failure
