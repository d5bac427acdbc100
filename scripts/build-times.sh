#!/usr/bin/env bash
# How long the builds of the README's two commands take from a fresh clone,
# set-up aside, against their targets:
#   run.sh's build   the window and vendrel-cli   target 180 s
#   test.sh's build  the programs and the suites  target 300 s
# Each is timed in a fresh clone of the committed HEAD, in a build folder of
# its own, with nothing cached (no ccache). With --against REV the same two
# builds of REV are timed in the same run, in turns with HEAD's, and each
# figure is also given as a ratio to REV's.
#   scripts/build-times.sh [--against REV]
# Not run by the test command: it takes minutes and the machine to itself.
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$(pwd)

against=
while [[ $# -gt 0 ]]; do
    case "$1" in
        --against)
            [[ $# -ge 2 ]] || { echo "build-times: --against needs a revision" >&2; exit 2; }
            against=$(git rev-parse --verify --quiet "$2^{commit}" 2>/dev/null) \
                || { echo "build-times: '$2' is not a revision of this repository" >&2; exit 2; }
            shift 2 ;;
        *) echo "build-times: unknown argument '$1' (--against REV)" >&2; exit 2 ;;
    esac
done

head=$(git rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/vendrel-build-times.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Nothing from an earlier build may be reused.
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER

# Clones revision $1 into folder $2. Both revisions are built by this
# revision's build.sh, so that the figures compare the sources alone.
clone() {
    git clone --quiet --no-hardlinks "$repository" "$2"
    git -C "$2" checkout --quiet --detach "$1"
    git show "$head:scripts/build.sh" >"$2/scripts/build.sh"
}

# Seconds that `scripts/build.sh $2...` takes in the clone $1, into a new
# build folder.
seconds_to_build() {
    local clone=$1
    shift
    local folder
    folder=$(mktemp -d "$work/build.XXXXXX")
    local start end
    start=$(date +%s.%N)
    VENDREL_BUILD_DIR=$folder "$clone/scripts/build.sh" "$@" >"$folder.log" 2>&1 \
        || { echo "build-times: the build failed; its output:" >&2; cat "$folder.log" >&2; exit 1; }
    end=$(date +%s.%N)
    rm -rf "$folder"
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

clone "$head" "$work/head"
[[ -z "$against" ]] || clone "$against" "$work/against"

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
report() {
    local name=$1 target=$2
    shift 2
    local base="" now
    [[ -z "$against" ]] || base=$(seconds_to_build "$work/against" "$@")
    now=$(seconds_to_build "$work/head" "$@")
    local line
    line=$(printf '%-16s %6.1f s  target <= %d s  (%.2f of the target)' "$name:" "$now" "$target" \
                  "$(awk -v a="$now" -v b="$target" 'BEGIN { print a / b }')")
    if [[ -n "$base" ]]; then
        line+=$(printf '  against %s: %.1f s, ratio %.2f' "${against:0:7}" "$base" "$(awk -v a="$now" -v b="$base" 'BEGIN { print a / b }')")
    fi
    echo "$line"
}
report "run.sh build" 180 --programs
report "test.sh build" 300 --tests
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
