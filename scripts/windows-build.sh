#!/usr/bin/env bash
# Cross-compiles the Windows build (core, Win32 platform layer, MolvexSetup.exe with its resources,
# the Wine-run tests) with mingw-w64, from the same CMake tree as the Linux build. The build folder
# holds a native host-tools build of the packing tool, which the cross build makes and runs itself.
# Usage: bash scripts/windows-build.sh [build folder, default build-windows] [CMake options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
shift $(($# > 0 ? 1 : 0))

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

# The host tools, the icon images and the page fonts need the Linux build's packages and the npm
# fonts; set-up installs them once.
if [ ! -d "$root/node_modules/geist" ] || ! pkg-config --exists libbrotlienc; then
    bash "$root/scripts/setup-deps.sh"
fi

# Ninja where it is installed: it builds faster than Make. A folder configured before keeps its generator.
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja > /dev/null; then
    generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@" > /dev/null
cmake --build "$build" -j "$(nproc)"
