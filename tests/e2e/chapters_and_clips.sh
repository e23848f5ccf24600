#!/usr/bin/env bash
# A chapter and a scene break typed into a new piece, then a word cut and pasted elsewhere in
# another piece, which keeps the cut in the scrapbook and on the clipboard.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Test.qw"
start_quenwick "$PIECE"

press ctrl+Return
type_text 'Storm'
press Return
type_text '"Hello," she said.'
press Return Return
type_text 'Later.x'
press BackSpace ctrl+s
wait_for_line "$PIECE" 10 'Later.'
for line in '{Chapter}Chapter One: Storm' '“Hello,” she said.' '{Scene}' 'Later.'; do
    grep -qxF -- "$line" "$PIECE" || { cat "$PIECE" >&2; fail "Test.qw lacks \"$line\""; }
done
quit_quenwick

CLIP="$QW_WRITING_DIR/Clip.qw"
start_quenwick "$CLIP"
type_text 'one two three'
press Home shift+Right ctrl+x End ctrl+v ctrl+s
wait_for_line "$CLIP" 10 'two three one'
clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) || fail "nothing on the clipboard"
[ "$clip" = "one" ] || fail "the clipboard holds \"$clip\", not \"one\""
quit_quenwick

mapfile -t cuts < <(grep -rlx '% kind: cut' "$QW_DATA_DIR" 2>/dev/null || true)
[ "${#cuts[@]}" -eq 1 ] || { find "$QW_DATA_DIR" -type f >&2; fail "${#cuts[@]} scrapbook files of a cut, not one"; }
grep -qxF '% placed: yes' "${cuts[0]}" || { cat "${cuts[0]}" >&2; fail "the cut is not marked placed"; }
echo "ok"
