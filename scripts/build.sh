#!/usr/bin/env bash
# Configures and builds the Linux build into build/. Extra arguments go to CMake's configure step,
# e.g. -DMOLVEX_WARNINGS_AS_ERRORS=ON (as scripts/test.sh passes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
