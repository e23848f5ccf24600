#!/usr/bin/env bash
# Going back to an earlier version through History, and throwing pieces away from Your writing
# and bringing them back.
. "$(dirname "$0")/e2e_lib.sh"

printf 'autosave = off\n' >> "$QW_CONFIG_DIR/settings"
start_x


# Opens the menu; the menu ignores a character typed in its first half second.
open_menu() {
    xdotool key Escape
    sleep 0.8
}

PIECE="$QW_WRITING_DIR/Versions.qw"
start_quenwick "$PIECE"
xdotool type --delay 30 'One'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'One'
sleep 1.1
xdotool type --delay 30 ' two'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'One two'
open_menu
xdotool type 'h'
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key Down Return
sleep 0.3
xdotool key Down Return
sleep 0.5
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'One'
xdotool key ctrl+z ctrl+s
wait_for_line "$PIECE" 10 'One two'
quit_quenwick

# Your writing then lists A.qw, open, and B.qw after it, the older.
rm -f "$PIECE"
printf 'Bee words\n' > "$QW_WRITING_DIR/B.qw"
touch -d '2 days ago' "$QW_WRITING_DIR/B.qw"
A="$QW_WRITING_DIR/A.qw"
start_quenwick "$A"
xdotool type --delay 30 'Words of A'
xdotool key ctrl+s
wait_for_line "$A" 10 'Words of A'
xdotool key ctrl+o
sleep 0.8
xdotool key Delete
sleep 0.2
xdotool key Delete
for _ in $(seq 1 50); do [ ! -e "$QW_WRITING_DIR/B.qw" ] && break; sleep 0.1; done
[ ! -e "$QW_WRITING_DIR/B.qw" ] || fail "B.qw was not thrown away"
[ -n "$(find "$QW_WRITING_DIR" -path '*Waste paper*' -name 'B*.qw')" ] || { find "$QW_WRITING_DIR" >&2; fail "B.qw is not in the waste paper"; }
xdotool key ctrl+z
for _ in $(seq 1 50); do [ -e "$QW_WRITING_DIR/B.qw" ] && break; sleep 0.1; done
[ -e "$QW_WRITING_DIR/B.qw" ] || fail "B.qw did not come back"
xdotool key Up
sleep 0.2
xdotool key Delete
sleep 0.2
xdotool key Delete
for _ in $(seq 1 50); do [ ! -e "$A" ] && break; sleep 0.1; done
[ ! -e "$A" ] || fail "A.qw was not thrown away"
thrown=$(find "$QW_WRITING_DIR" -path '*Waste paper*' -name 'A*.qw' | head -n1)
[ -n "$thrown" ] || { find "$QW_WRITING_DIR" >&2; fail "A.qw is not in the waste paper"; }
grep -qxF 'Words of A' "$thrown" || fail "A.qw lost its words in the waste paper"
locks=$(find "$QW_DATA_DIR/open" -type f ! -name ".*" 2>/dev/null | wc -l)
grep -qxF "$QW_WRITING_DIR/B.qw" "$QW_DATA_DIR"/open/[!.]* && [ "$locks" -eq 1 ] || { find "$QW_DATA_DIR/open" -type f -exec sh -c "echo {}; cat {}" \; >&2; fail "$locks lock files, not one for B"; }
xdotool key ctrl+z
for _ in $(seq 1 50); do [ -e "$A" ] && break; sleep 0.1; done
[ -e "$A" ] || fail "A.qw did not come back"
grep -qxF 'Words of A' "$A" || fail "A.qw came back without its words"
quit_quenwick
echo "ok"
