#!/usr/bin/env bash
# Cuts a word, looks for it on the scrapbook screen, pastes it back through quick paste and
# quits: the piece, the entry file and the note left on standard error.
. "$(dirname "$0")/e2e_lib.sh"

export QW_WRITING_DIR="$HOME/Writing"
mkdir -p "$QW_WRITING_DIR"
start_x
PIECE="$QW_WRITING_DIR/Test.qw"
start_quenwick "$PIECE"

type_text 'one two three' 40
press Home shift+Right ctrl+x
press ctrl+shift+b
wait_for_screen Scrapbook
import -window "$WINDOW" "$WORK/scrapbook.png" || fail "no screenshot"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK/scrapbook.png" "$QW_E2E_SHOTS/"
type_text 'zzz' 40
[ -n "${QW_E2E_SHOTS:-}" ] && import -window "$WINDOW" "$QW_E2E_SHOTS/scrapbook-search.png"
press Escape Escape End ctrl+shift+v
wait_for_screen QuickPaste
press Return ctrl+s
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
