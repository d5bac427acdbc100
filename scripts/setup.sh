#!/usr/bin/env bash
# Installs the Debian packages that Vendrel needs. Silent when everything is
# present; otherwise names what it installs and shows apt's own progress.
#   setup.sh              everything: building and running, the tests and the benchmarks
#   setup.sh --run        only what building and running the window and vendrel-cli need
#   setup.sh --list ...   prints the package names, one a line, and installs nothing
set -euo pipefail

run_packages=(
    g++ cmake make pkg-config
    qt6-base-dev                  # Qt 6 Core, Gui, Widgets, Concurrent, Test and the offscreen platform
    libfontconfig-dev             # the font configuration, read while the window starts
    qt6-wayland                   # the window on Wayland desktops
    binutils-arm-none-eabi        # the assembler and objcopy embedded into the program
    fonts-liberation              # metric twins of Courier New and friends
    libxcb1-dev                   # the About window's fades flush the X11 connection
    libcapstone-dev               # ARM decoding
    libelf-dev libdw-dev          # ELF objects
)
test_packages=(
    libbenchmark-dev xxd          # bench/ and its xxd yardstick
    binutils-mingw-w64-i686       # windres, to check the Windows resource script
    xvfb xauth x11-utils          # a real X display for the window checks (xprop, xwininfo)
    clang libclang-rt-14-dev      # the libFuzzer programs (scripts/fuzz.sh)
    appstream                     # appstreamcli, to validate the installed metainfo
)

only_run=false
list=false
for argument in "$@"; do
    case "$argument" in
        --run) only_run=true ;;
        --list) list=true ;;
        *) echo "setup: unknown option '$argument' (--run, --list)" >&2; exit 2 ;;
    esac
done

packages=("${run_packages[@]}")
$only_run || packages+=("${test_packages[@]}")
if $list; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then
        as_root=(sudo)
    else
        echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
