#!/usr/bin/env bash
# Going back to an earlier version through History, and throwing pieces away from Your writing
# and bringing them back.
. "$(dirname "$0")/e2e_lib.sh"

printf 'autosave = off\n' >> "$QW_CONFIG_DIR/settings"
start_x


# Opens the menu; the menu ignores a character typed in its first half second, counted from
# when it opened.
open_menu() {
    press Escape
    wait_for_screen Menu Menu
    sleep 0.6
}

PIECE="$QW_WRITING_DIR/Versions.qw"
start_quenwick "$PIECE"
type_text 'One'
press ctrl+s
wait_for_line "$PIECE" 10 'One'
sleep 1.1
type_text ' two'
press ctrl+s
wait_for_line "$PIECE" 10 'One two'
open_menu
type_text 'h'
press Return
press Down Return
press Down Return
wait_for_screen Writing
press ctrl+s
wait_for_line "$PIECE" 10 'One'
press ctrl+z ctrl+s
wait_for_line "$PIECE" 10 'One two'
quit_quenwick

# Your writing then lists A.qw, open, and B.qw after it, the older.
rm -f "$PIECE"
printf 'Bee words\n' > "$QW_WRITING_DIR/B.qw"
touch -d '2 days ago' "$QW_WRITING_DIR/B.qw"
A="$QW_WRITING_DIR/A.qw"
start_quenwick "$A"
type_text 'Words of A'
press ctrl+s
wait_for_line "$A" 10 'Words of A'
press ctrl+o
wait_for_screen Menu 'Your writing'
sleep 0.6
press Delete
press Delete
for _ in $(seq 1 50); do [ ! -e "$QW_WRITING_DIR/B.qw" ] && break; sleep 0.1; done
[ ! -e "$QW_WRITING_DIR/B.qw" ] || fail "B.qw was not thrown away"
[ -n "$(find "$QW_WRITING_DIR" -path '*Waste paper*' -name 'B*.qw')" ] || { find "$QW_WRITING_DIR" >&2; fail "B.qw is not in the waste paper"; }
press ctrl+z
for _ in $(seq 1 50); do [ -e "$QW_WRITING_DIR/B.qw" ] && break; sleep 0.1; done
[ -e "$QW_WRITING_DIR/B.qw" ] || fail "B.qw did not come back"
press Up
press Delete
press Delete
for _ in $(seq 1 50); do [ ! -e "$A" ] && break; sleep 0.1; done
[ ! -e "$A" ] || fail "A.qw was not thrown away"
thrown=$(find "$QW_WRITING_DIR" -path '*Waste paper*' -name 'A*.qw' | head -n1)
[ -n "$thrown" ] || { find "$QW_WRITING_DIR" >&2; fail "A.qw is not in the waste paper"; }
grep -qxF 'Words of A' "$thrown" || fail "A.qw lost its words in the waste paper"
locks=$(find "$QW_DATA_DIR/open" -type f ! -name ".*" 2>/dev/null | wc -l)
grep -qxF "$QW_WRITING_DIR/B.qw" "$QW_DATA_DIR"/open/[!.]* && [ "$locks" -eq 1 ] || { find "$QW_DATA_DIR/open" -type f -exec sh -c "echo {}; cat {}" \; >&2; fail "$locks lock files, not one for B"; }
press ctrl+z
for _ in $(seq 1 50); do [ -e "$A" ] && break; sleep 0.1; done
[ -e "$A" ] || fail "A.qw did not come back"
grep -qxF 'Words of A' "$A" || fail "A.qw came back without its words"
quit_quenwick
echo "ok"
