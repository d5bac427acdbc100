#!/usr/bin/env bash
# Configures and builds into build/ (or $VENDREL_BUILD_DIR):
#   build.sh [CMAKE-ARGS...]             everything, the suites and the benchmarks among it
#   build.sh --tests [CMAKE-ARGS...]     the programs and the suites, not the benchmarks (what test.sh runs)
#   build.sh --programs [CMAKE-ARGS...]  only the window and vendrel-cli (what run.sh starts)
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VENDREL_BUILD_DIR:-build}
tests=ON
benchmarks=ON
targets=()
case "${1:-}" in
    --programs) shift; tests=OFF; benchmarks=OFF; targets=(--target vendrel vendrel-cli) ;;
    --tests) shift; benchmarks=OFF ;;
esac
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVENDREL_BUILD_TESTS=$tests -DVENDREL_BUILD_BENCHMARKS=$benchmarks "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
