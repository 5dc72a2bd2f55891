#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: native (CTest), the Windows build's native
# tests under Wine, and the page tests (node:test). It ends by naming the steps that failed and
# their failed tests, so that the last lines of a red run say why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-deps.sh"
# Here a compiler warning in our code fails the build, in both builds.
bash "$root/scripts/build.sh" -DMOLVEX_WARNINGS_AS_ERRORS=ON

native_failed=$root/build/Testing/Temporary/LastTestsFailed.log
windows_failed=$root/build-windows/Testing/Temporary/LastTestsFailed.log
page_output=$root/build/page-tests.tap
# A list left by an earlier run must not be taken for this run's.
rm -f "$native_failed" "$windows_failed"

failed_steps=()
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)") || failed_steps+=(native)
bash "$root/scripts/windows-test.sh" "$root/build-windows" -DMOLVEX_WARNINGS_AS_ERRORS=ON || failed_steps+=(windows)
if [ -f "$root/package.json" ]; then
    (cd "$root" && npm test 2>&1 | tee "$page_output") || failed_steps+=(page)
fi

[ ${#failed_steps[@]} -eq 0 ] && exit 0

# The failed tests of a step, one a line, or what to look at when it has no such list.
failed_tests() {
    case $1 in
        native | windows)
            local list=$native_failed
            [ "$1" = windows ] && list=$windows_failed
            if [ -s "$list" ]; then sed 's/^/    /' "$list"; else echo "    (no failed test: the step itself failed, see above)"; fi
            ;;
        page)
            # node's TAP names each failed test, and each suite and file that holds one.
            grep -E '^ *not ok ' "$page_output" | sed -E 's/^ *not ok [0-9]+ - /    /' ||
                echo "    (no failed test: the step itself failed, see above)"
            ;;
    esac
}

echo
echo "==== failed steps: ${failed_steps[*]}"
for step in "${failed_steps[@]}"; do
    case $step in
        native) echo "native tests (CTest in build/):" ;;
        windows) echo "Windows build and its tests under Wine (build-windows/):" ;;
        page) echo "page tests (npm test):" ;;
    esac
    failed_tests "$step"
done
exit 1
