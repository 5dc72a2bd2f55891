#!/bin/sh
# Runs one Windows test suite under Wine, its output kept in a file and printed when the suite ends.
# A Wine helper the suite brought up (its console host, the desktop) can outlive it with the suite's
# output still open, and CTest would wait for that helper instead of the suite. Stopped by CTest's
# time limit, it prints what the suite wrote so far.
log=$(mktemp)
trap 'cat "$log"; rm -f "$log"; exit 124' TERM INT
wine "$@" > "$log" 2>&1 &
wait $!
status=$?
cat "$log"
rm -f "$log"
exit $status
