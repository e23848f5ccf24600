#!/usr/bin/env bash
# Starts a novel from the prompt, renames it from Your writing, then saves a copy of it and goes
# on writing in the renamed piece.
. "$(dirname "$0")/e2e_lib.sh"

start_x
start_quenwick
W="$QW_WRITING_DIR"
TODAY=$(date +'%-d %B %Y')

# A new novel: the kinds of piece, Novel found by its first letter, its name.
# A menu takes no letter in its first half second, counted from when it opened.
press ctrl+n
wait_for_screen Menu
sleep 0.6
type_text n
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/1-kinds.png"
press Return
wait_for_screen Field NewDocument
type_text 'Ch. 1: Arrival' 40
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/2-name.png"
press Return
wait_for_line "$W/Ch. 1- Arrival.qw" 10 '% title: Ch. 1: Arrival'
wait_for_line "$W/Ch. 1- Arrival.qw" 10 '% preset: demy'
wait_for_line "$W/Ch. 1- Arrival.qw" 10 '% author: Ann Test'
wait_for_screen Writing

# It is open: what is typed goes into it.
type_text 'The ship came in.' 40
press ctrl+s
wait_for_line "$W/Ch. 1- Arrival.qw" 10 'The ship came in.'

# Renamed from Your writing.
press ctrl+o
wait_for_screen Menu 'Your writing'
sleep 0.6
type_text 'c' 40
press ctrl+r
wait_for_screen Field Rename
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/3-rename.png"
type_text 'Storm' 40
press Return
wait_for_line "$W/Storm.qw" 10 '% title: Storm'
wait_for_line "$W/Storm.qw" 10 'The ship came in.'
[ -e "$W/Ch. 1- Arrival.qw" ] && fail "the old name is still there"
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/4-renamed.png"

# A copy, and the window still writes in the renamed piece.
press Escape
wait_for_screen Menu Menu
press ctrl+shift+s
wait_for_screen Field SaveCopy
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/5-copy.png"
press Return
wait_for_line "$W/Storm, $TODAY.qw" 10 '% title: Storm'
press ctrl+End
type_text ' Rain fell.' 40
press ctrl+s
wait_for_line "$W/Storm.qw" 10 'The ship came in. Rain fell.'
grep -qxF 'The ship came in. Rain fell.' "$W/Storm, $TODAY.qw" && fail "the copy was written on"
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/6-after.png"

quit_quenwick
echo "ok"
