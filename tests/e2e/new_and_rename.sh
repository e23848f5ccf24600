#!/usr/bin/env bash
# Starts a novel from the prompt, renames it from Your writing, then saves a copy of it and goes
# on writing in the renamed piece.
. "$(dirname "$0")/e2e_lib.sh"

start_x
start_quenwick
W="$QW_WRITING_DIR"
TODAY=$(date +'%-d %B %Y')

# A new novel: the kinds of piece, Novel found by its first letter, its name.
xdotool key ctrl+n
sleep 0.5
xdotool type n
sleep 0.3
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/1-kinds.png"
xdotool key Return
sleep 0.5
xdotool type --delay 40 'Ch. 1: Arrival'
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/2-name.png"
xdotool key Return
wait_for_line "$W/Ch. 1- Arrival.qw" 10 '% title: Ch. 1: Arrival'
wait_for_line "$W/Ch. 1- Arrival.qw" 10 '% preset: demy'
wait_for_line "$W/Ch. 1- Arrival.qw" 10 '% author: Ann Test'
sleep 0.5

# It is open: what is typed goes into it.
xdotool type --delay 40 'The ship came in.'
xdotool key ctrl+s
wait_for_line "$W/Ch. 1- Arrival.qw" 10 'The ship came in.'

# Renamed from Your writing.
xdotool key ctrl+o
sleep 0.5
xdotool type --delay 40 'c'
sleep 0.3
xdotool key ctrl+r
sleep 0.5
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/3-rename.png"
xdotool type --delay 40 'Storm'
xdotool key Return
wait_for_line "$W/Storm.qw" 10 '% title: Storm'
wait_for_line "$W/Storm.qw" 10 'The ship came in.'
[ -e "$W/Ch. 1- Arrival.qw" ] && fail "the old name is still there"
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/4-renamed.png"

# A copy, and the window still writes in the renamed piece.
xdotool key Escape
sleep 0.3
xdotool key ctrl+shift+s
sleep 0.5
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/5-copy.png"
xdotool key Return
wait_for_line "$W/Storm, $TODAY.qw" 10 '% title: Storm'
xdotool key ctrl+End
xdotool type --delay 40 ' Rain fell.'
xdotool key ctrl+s
wait_for_line "$W/Storm.qw" 10 'The ship came in. Rain fell.'
grep -qxF 'The ship came in. Rain fell.' "$W/Storm, $TODAY.qw" && fail "the copy was written on"
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/6-after.png"

quit_quenwick
echo "ok"
