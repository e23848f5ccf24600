#!/usr/bin/env bash
# Types into a new piece, saves it, looks at the window and quits.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Test.qw"
start_quenwick "$PIECE"

# é gets a key of its own for the whole test: left to itself, xdotool maps a spare key to it for
# the moment and puts the mapping back at once, and a program that reads the key after that gets
# nothing.
spare=$(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" && !found { print $2; found = 1 }')
[ -n "$spare" ] || fail "no spare key for é"
xmodmap -e "keycode $spare = eacute Eacute"
type_text 'Hello, é'
press ctrl+s
wait_for_line "$PIECE" 10 'Hello, é'

# The window once the typing has stopped and the save shows (Ctrl+S ends the typing's dimmer
# status line): the file can be written before the frame that says so is presented.
frame_saved_and_still() { last_frame && [ "$F_SAVED" = saved ] && [ "$F_MOTION" = still ]; }
frames_until frame_saved_and_still || frames_fail "the save never showed on a still screen"
import -window "$WINDOW" "$WORK/shot.png" || fail "no screenshot"
size=$(identify -format '%w %h' "$WORK/shot.png")
corner=$(convert "$WORK/shot.png" -format '%[fx:int(255*p{0,0}.r)],%[fx:int(255*p{0,0}.g)],%[fx:int(255*p{0,0}.b)]' info:)
histogram=$(convert "$WORK/shot.png" -alpha off -format %c histogram:info:-)
[ "$size" = "1000 700" ] || fail "the window is $size, not 1000 700"
[ "$corner" = "248,241,227" ] || fail "the corner is ($corner), not paper"
echo "$histogram" | grep -q '(150,134,112)' || fail "no rule colour in the window"
echo "$histogram" | grep -q '(154,75,30)' || fail "no cursor colour in the window"

# Another program's text on the clipboard pastes as plain text.
printf 'From elsewhere' > "$WORK/clip.txt"
xclip -quiet -selection clipboard -i "$WORK/clip.txt" 2>/dev/null &
HELPER_PIDS+=($!)
# xclip holds the clipboard once it answers for it.
end=$((SECONDS + 30))
while [ $SECONDS -le $end ]; do
    [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = 'From elsewhere' ] && break
    sleep 0.05
done
press Return ctrl+v ctrl+s
wait_for_line "$PIECE" 10 'From elsewhere'

quit_quenwick
echo "ok"
