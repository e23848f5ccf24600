#!/usr/bin/env bash
# Without a display the program ends with a failure and says why in the crash log.
. "$(dirname "$0")/e2e_lib.sh"

unset DISPLAY
set +e
timeout 20 "$QUENWICK" "$QW_WRITING_DIR/Test.qw" 2>"$WORK/stderr.log"
STATUS=$?
set -e
[ "$STATUS" -ne 0 ] || fail "it ended with status 0"
[ "$STATUS" -ne 124 ] || fail "it did not end"
grep -q 'an event loop' "$QW_DATA_DIR/crash.log" || fail "crash.log does not name the event loop"
echo "ok"
