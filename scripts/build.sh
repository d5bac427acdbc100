#!/usr/bin/env bash
# Configures and builds everything, the suites and the benchmarks among it, into
# build/ (or $VENDREL_BUILD_DIR), also where run.sh built only the programs.
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VENDREL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVENDREL_BUILD_TESTS=ON -DVENDREL_BUILD_BENCHMARKS=ON "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
