#!/usr/bin/env bash
# Builds the Windows build and runs its native tests under Wine, in a fresh prefix of their own.
# Wine's tasklist prints nothing and it has no cmdkey: our Win32 stand-ins take their place first.
# Usage: bash scripts/windows-test.sh [build folder, default build-windows] [CMake options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
bash "$root/scripts/windows-build.sh" "$build" "${@:2}"

prefix=$(mktemp -d /tmp/molvex-wine.XXXXXX)
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT

export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64
# No display is needed: the tests open no window. Mono and Gecko are not installed into the prefix,
# and the two tools load from our files rather than Wine's built-in ones.
unset DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml=;tasklist.exe,cmdkey.exe=n"
wineboot --init > /dev/null 2>&1
wineserver --wait
cp "$build"/system32/tasklist.exe "$build"/system32/cmdkey.exe "$prefix/drive_c/windows/system32/"

# One Wine server and its services for the whole run, started apart from the tests' output: had a
# suite started them, they would hold its output open and CTest would wait for them to leave.
wineserver --persistent < /dev/null > /dev/null 2>&1
wineboot < /dev/null > /dev/null 2>&1
(cd "$build" && ctest --output-on-failure)
