#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vendrel need.
# Silent when everything is present; otherwise names what it installs.
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    qt6-base-dev                  # Qt 6 Core, Gui, Widgets, Test and the offscreen platform
    binutils-arm-none-eabi        # the assembler and objcopy embedded into the program
    libbenchmark-dev xxd          # bench/ and its xxd yardstick
    fonts-liberation              # metric twins of Courier New and friends
    binutils-mingw-w64-i686       # windres, to check the Windows resource script
    xvfb xauth x11-utils          # a real X display for the fade check (xprop)
    libxcb1-dev                   # the About window's fades flush the X11 connection
)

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
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
