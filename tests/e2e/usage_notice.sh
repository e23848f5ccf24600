#!/usr/bin/env bash
# The first start with usage statistics on says so once in the status line and remembers that
# it did; the second start says nothing of it and leaves the settings as they were. Nothing is
# recorded either time (this is a development build).
. "$(dirname "$0")/e2e_lib.sh"

NOTICE='Usage statistics are on (never your writing): Settings can switch them off'
printf 'updates = off\nusage = on\nauthor = Ann Test\n' > "$QW_CONFIG_DIR/settings"
frame_says() { last_frame && [ "$F_STATUS" = "$1" ]; }
# The status line: the bottom rows of the window.
BOTTOM=1000x40+0+660

start_x
start_quenwick "$QW_WRITING_DIR/Notice.qw"
frames_until frame_says "$NOTICE" || frames_fail "the notice never showed"
shot first
grep -qxF 'usage_told = on' "$QW_CONFIG_DIR/settings" || fail "usage_told was not saved"
cp "$QW_CONFIG_DIR/settings" "$WORK/settings-after-first"
quit_quenwick
[ ! -e "$QW_DATA_DIR/counts-outbox.jsonl" ] || fail "usage events were recorded (first start)"

start_quenwick "$QW_WRITING_DIR/Notice.qw"
if last_frame && [ "$F_STATUS" = "$NOTICE" ]; then fail "the notice showed again"; fi
shot second
cmp -s "$QW_CONFIG_DIR/settings" "$WORK/settings-after-first" || fail "the settings changed"
changed=$(differing first second "$BOTTOM")
[ "$changed" -gt 0 ] || fail "the status line is the same on the second start"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/first.png "$WORK"/second.png "$QW_E2E_SHOTS"/
quit_quenwick
[ ! -e "$QW_DATA_DIR/counts-outbox.jsonl" ] || fail "usage events were recorded (second start)"
echo "ok"
