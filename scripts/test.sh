#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: native (CTest), the Windows build's native
# tests under Wine, and the page tests (node:test). Steps that need nothing of each other run side
# by side, each into a log of its own under build/steps/, printed whole when the step ends. It ends
# by naming the steps that failed and their failed tests, so that the last lines of a red run say why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-deps.sh"

steps=$root/build/steps
native_failed=$root/build/Testing/Temporary/LastTestsFailed.log
windows_failed=$root/build-windows/Testing/Temporary/LastTestsFailed.log
page_output=$steps/page.log
# Lists left by an earlier run must not be taken for this run's.
rm -rf "$steps"
rm -f "$native_failed" "$windows_failed"
mkdir -p "$steps"

declare -A titles=(
    [build]="Linux build (build/)"
    [native]="native tests (CTest in build/)"
    [windows]="Windows build and its tests under Wine (build-windows/)"
    [page]="page tests (npm test)"
)
declare -A pids
started=$SECONDS

# Runs a step in the background: its output in build/steps/NAME.log, its exit status and its
# time in NAME.status once it ends.
start_step() {
    local name=$1
    shift
    (
        from=$SECONDS
        status=0
        "$@" > "$steps/$name.log" 2>&1 || status=$?
        echo "$status $((SECONDS - from))" > "$steps/$name.status"
    ) &
    pids[$name]=$!
}

failed_steps=()
# Waits for a step, prints its log and its result.
finish_step() {
    local name=$1 status seconds
    wait "${pids[$name]}" || true
    read -r status seconds < "$steps/$name.status"
    echo
    echo "==== ${titles[$name]}: $([ "$status" -eq 0 ] && echo passed || echo "FAILED ($status)") in ${seconds} s"
    cat "$steps/$name.log"
    [ "$status" -eq 0 ] || failed_steps+=("$name")
}

# The page tests need neither build, and the Windows build with its tests needs nothing of the
# Linux one: both start at once, beside the Linux build. The Linux build and the native tests after
# it take longest, so the other two run at a lower priority and take what processors they leave.
# The Wine suites open no window and run one at a time.
if [ -f "$root/package.json" ]; then
    start_step page nice -n 10 bash -c "cd '$root' && npm test"
fi
# Here a compiler warning in our code fails the build, in both builds.
start_step windows nice -n 10 bash "$root/scripts/windows-test.sh" "$root/build-windows" -DMOLVEX_WARNINGS_AS_ERRORS=ON
start_step build bash "$root/scripts/build.sh" -DMOLVEX_WARNINGS_AS_ERRORS=ON
finish_step build
if [ ${#failed_steps[@]} -eq 0 ]; then
    start_step native bash -c "cd '$root/build' && ctest --output-on-failure -j $(nproc)"
    finish_step native
fi
finish_step windows
[ -n "${pids[page]:-}" ] && finish_step page
echo
echo "==== all steps ended in $((SECONDS - started)) s after set-up"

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
        build)
            echo "    (the build failed, see above; the native tests did not run)"
            ;;
    esac
}

echo
echo "==== failed steps: ${failed_steps[*]}"
for step in "${failed_steps[@]}"; do
    echo "${titles[$step]}:"
    failed_tests "$step"
done
exit 1
