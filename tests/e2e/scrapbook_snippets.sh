#!/usr/bin/env bash
# Cuts a word, looks for it on the scrapbook screen, pastes it back through quick paste and
# quits: the piece, the entry file and the note left on standard error.
. "$(dirname "$0")/e2e_lib.sh"

export QW_WRITING_DIR="$HOME/Writing"
mkdir -p "$QW_WRITING_DIR"
start_x
PIECE="$QW_WRITING_DIR/Test.qw"
start_quenwick "$PIECE"

xdotool type --delay 40 'one two three'
sleep 0.2
xdotool key Home shift+Right ctrl+x
sleep 0.3
xdotool key ctrl+shift+b
sleep 0.5
import -window "$WINDOW" "$WORK/scrapbook.png" || fail "no screenshot"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK/scrapbook.png" "$QW_E2E_SHOTS/"
xdotool type --delay 40 'zzz'
sleep 0.2
[ -n "${QW_E2E_SHOTS:-}" ] && import -window "$WINDOW" "$QW_E2E_SHOTS/scrapbook-search.png"
xdotool key Escape Escape End ctrl+shift+v
sleep 0.3
xdotool key Return ctrl+s
wait_for_line "$PIECE" 10 'two three one'

shopt -s nullglob
entries=("$QW_DATA_DIR"/scrapbook/*.qw)
[ "${#entries[@]}" -eq 1 ] || fail "the scrapbook holds ${#entries[@]} entry files, not 1"
wait_for_line "${entries[0]}" 5 '% kind: cut'
wait_for_line "${entries[0]}" 5 '% placed: yes'

quit_quenwick
grep -qxF 'Saved Test in Writing, in your home folder.' "$WORK/stderr.log" ||
    fail "no farewell on standard error"
if grep -qi 'snippet' "$WORK/stderr.log"; then fail "the farewell speaks of snippets"; fi
echo "ok"
