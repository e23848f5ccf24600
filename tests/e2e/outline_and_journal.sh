#!/usr/bin/env bash
# Moving a chapter from the outline, and a journal that opens on today's entry.
. "$(dirname "$0")/e2e_lib.sh"

start_x

THREE="$QW_WRITING_DIR/Three.qw"
printf '%% preset: demy\n{Chapter}Chapter One\na\n{Chapter}Chapter Two\nb\n{Chapter}Chapter Three\nc\n' > "$THREE"
start_quenwick "$THREE"
press ctrl+Home
press ctrl+shift+o
wait_for_screen Outline
press Down
press Down
press alt+Up
press Escape
wait_for_screen Writing
type_text 'X'
press ctrl+s
wait_for_line "$THREE" 10 '{Chapter}XChapter Two'
body=$(grep -v '^%' "$THREE")
expected=$'{Chapter}Chapter One\nb\n{Chapter}XChapter Two\na\n{Chapter}Chapter Three\nc'
[ "$body" = "$expected" ] || { cat "$THREE" >&2; fail "Three.qw does not read as moved"; }
quit_quenwick

DIARY="$QW_WRITING_DIR/Diary.qw"
printf '%% preset: journal\n{Chapter}Monday, 1 January 2024\n\n' > "$DIARY"
start_quenwick "$DIARY"
press ctrl+s
today=$(date -u "+%A, %-d %B %Y")
wait_for_line "$DIARY" 10 "{Chapter}$today"
grep -q '2024' "$DIARY" && { cat "$DIARY" >&2; fail "the 2024 heading stayed"; }
quit_quenwick
echo "ok"
