#!/usr/bin/env bash
# Builds the Windows build and runs its native tests under Wine, in a fresh prefix of their own.
# Wine's tasklist prints nothing and it has no cmdkey: our Win32 stand-ins take their place first.
# Usage: bash scripts/windows-test.sh [build folder, default build-windows] [CMake options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
bash "$root/scripts/windows-build.sh" "$build" "${@:2}"

prefix=$(mktemp -d /tmp/molvex-wine.XXXXXX)
small=$prefix/small-volume
# The Wine server keeps its socket and lock in /tmp/wine-XXXXXX/server-DEVICE-INODE, named after
# the prefix, and leaves that folder behind.
server=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
    if mountpoint -q "$small"; then umount "$small"; fi
    rm -rf "$prefix"
    for folder in /tmp/wine-*/"$server"; do
        if [ -d "$folder" ]; then rm -rf "$(dirname "$folder")"; fi
    done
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

# A small volume of its own as drive M:, for the tests of a disk that fills during a copy. Mounting
# needs root, as the developers and CI are.
mkdir "$small"
mount -t tmpfs -o size=64m molvex-small "$small"
ln -s "$small" "$prefix/dosdevices/m:"
export MOLVEX_SMALL_DRIVE=M:
# Host links inside drive C, which Wine shows as plain folders and cannot make itself.
mkdir "$prefix/drive_c/molvex-host-links"
ln -s ../windows "$prefix/drive_c/molvex-host-links/Win"
ln -s ../windows "$prefix/drive_c/molvex-host-links/Molvex"
ln -s ../windows.old "$prefix/drive_c/molvex-host-links/Old"
export MOLVEX_HOST_LINKS='C:\molvex-host-links'

# One Wine server and its services for the whole run, started apart from the tests' output: had a
# suite started them, they would hold its output open and CTest would wait for them to leave.
wineserver --persistent < /dev/null > /dev/null 2>&1
wineboot < /dev/null > /dev/null 2>&1
(cd "$build" && ctest --output-on-failure)
