#!/usr/bin/env bash
# Configures and builds the Linux build into build/. Extra arguments go to CMake's configure step,
# e.g. -DMOLVEX_WARNINGS_AS_ERRORS=ON (as scripts/test.sh passes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Ninja where it is installed: it builds faster than Make. A folder configured before keeps its generator.
generator=()
if [ ! -f "$root/build/CMakeCache.txt" ] && command -v ninja > /dev/null; then
    generator=(-G Ninja)
fi
cmake -S "$root" -B "$root/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
