#!/usr/bin/env bash
# Cross-compiles the Windows build (core, Win32 platform layer, MolvexSetup.exe with its resources,
# the Wine-run tests) with mingw-w64. What runs at build time (the packing tool, the icon images)
# is built natively first, in build-windows-host.
# Usage: bash scripts/windows-build.sh [build folder, default build-windows]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
host_build=${build}-host

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
          libz-mingw-w64-dev libgtest-dev wine wine64)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The host build needs the Linux build's own packages and the npm fonts; set-up installs them once.
if [ ! -d "$root/node_modules/geist" ] || ! pkg-config --exists webkit2gtk-4.1; then
    bash "$root/scripts/setup-deps.sh"
fi

jobs=$(nproc)
cmake -S "$root" -B "$host_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEX_BUILD_TESTS=OFF > /dev/null
cmake --build "$host_build" -j "$jobs" --target molvex-pack molvex_page_table molvex_icons

cmake -S "$root/windows" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DMOLVEX_HOST_BUILD="$host_build" > /dev/null
cmake --build "$build" -j "$jobs"
