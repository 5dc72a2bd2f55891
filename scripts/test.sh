#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: native (CTest), the Windows build's native
# tests under Wine, and the page tests (node:test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-deps.sh"
# Here a compiler warning in our code fails the build, in both builds.
bash "$root/scripts/build.sh" -DMOLVEX_WARNINGS_AS_ERRORS=ON
status=0
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)") || status=1
bash "$root/scripts/windows-test.sh" "$root/build-windows" -DMOLVEX_WARNINGS_AS_ERRORS=ON || status=1
if [ -f "$root/package.json" ]; then
    (cd "$root" && npm test) || status=1
fi
exit $status
