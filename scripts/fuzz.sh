#!/usr/bin/env bash
# Builds one libFuzzer program with clang into build-fuzz/ (or
# $VENDREL_FUZZ_BUILD_DIR) and runs it on a copy of its corpus.
#   fuzz.sh NAME [SECONDS]   NAME: codelistingreader, imagedisassembler, armobject, sourcelines
# New crashes land in build-fuzz/findings/NAME/; copy each into
# tests/fuzz/corpus/NAME/ once it is mended, so that the tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: fuzz.sh NAME [SECONDS]" >&2
    exit 2
fi
name=$1
seconds=${2:-300}
if [[ ! "$seconds" =~ ^[0-9]+$ ]]; then
    echo "fuzz: SECONDS must be a whole number, not '$seconds'" >&2
    exit 2
fi
corpus=tests/fuzz/corpus/$name
if [[ ! -d "$corpus" ]]; then
    echo "fuzz: no corpus named '$name' in tests/fuzz/corpus" >&2
    exit 2
fi
build_dir=${VENDREL_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDREL_FUZZ=ON \
    -DVENDREL_SANITIZE="address;undefined" -DVENDREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --parallel 2 --target "fuzz_$name"
work="$build_dir/corpus/$name"
findings="$build_dir/findings/$name"
mkdir -p "$work" "$findings"
"$build_dir/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$corpus"
