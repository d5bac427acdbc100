#!/usr/bin/env bash
# Configures and builds into build/ (or $VENDREL_BUILD_DIR):
#   build.sh [CMAKE-ARGS...]             everything, the suites and the benchmarks among it
#   build.sh --programs [CMAKE-ARGS...]  only the window and vendrel-cli (what run.sh starts)
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VENDREL_BUILD_DIR:-build}
if [[ "${1:-}" == --programs ]]; then
    shift
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DVENDREL_BUILD_TESTS=OFF -DVENDREL_BUILD_BENCHMARKS=OFF "$@" >/dev/null
    cmake --build "$build_dir" --parallel "$(nproc)" --target vendrel vendrel-cli
else
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DVENDREL_BUILD_TESTS=ON -DVENDREL_BUILD_BENCHMARKS=ON "$@" >/dev/null
    cmake --build "$build_dir" --parallel "$(nproc)"
fi
