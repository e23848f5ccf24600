#!/usr/bin/env bash
# Run as an AppImage, the program lists itself among the desktop's applications with its icon
# and opens ".qw" files by default; a second start writes nothing; any other run writes nothing.
. "$(dirname "$0")/e2e_lib.sh"

export XDG_DATA_HOME="$WORK/share" XDG_CONFIG_HOME="$WORK/xdg-config"
unset APPIMAGE XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$WORK/apps"
IMAGE="$WORK/apps/Quenwick.AppImage"
printf 'stands for the program\n' > "$IMAGE"
ENTRY="$XDG_DATA_HOME/applications/quen-wick.desktop"
ICON="$XDG_DATA_HOME/icons/hicolor/256x256/apps/quen-wick.png"
PACKAGE="$XDG_DATA_HOME/mime/packages/quen-wick.xml"

# Starts the program on a new piece $1, types the line $2 into it and waits until it is saved.
start_and_type() {
    start_quenwick "$QW_WRITING_DIR/$1.qw"
    type_text "$2" 40
    press ctrl+s
    wait_for_line "$QW_WRITING_DIR/$1.qw" 10 "$2"
}

# The three files' modification times, one a line.
times() { stat -c '%n %y' "$ENTRY" "$ICON" "$PACKAGE"; }

start_x

# Not an AppImage: the data home stays empty.
start_and_type First 'Not yet on the desktop.'
quit_quenwick
left=$(find "$XDG_DATA_HOME" "$HOME/.local/share" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "a run that is no AppImage wrote $left"

export APPIMAGE="$IMAGE"
start_and_type Second 'Now on the desktop.'
wait_for_line "$ENTRY" 10 "Exec=\"$IMAGE\" %f"
for _ in $(seq 1 100); do
    [ -f "$ICON" ] && [ -f "$PACKAGE" ] && break
    sleep 0.1
done
[ -f "$ICON" ] || fail "no icon at $ICON"
[ -f "$PACKAGE" ] || fail "no file type at $PACKAGE"
cmp -s "$ICON" "$(dirname "$0")/../../assets/icon/quenwick.png" || fail "the icon is not the program's"
# The desktop's tools run after the files are written: the default handler shows last.
answer=""
for _ in $(seq 1 100); do
    answer=$(xdg-mime query default application/x-quenwick 2>/dev/null || true)
    [ "$answer" = quen-wick.desktop ] && break
    sleep 0.1
done
[ "$answer" = quen-wick.desktop ] || fail "the default for .qw files is \"$answer\""
quit_quenwick
before=$(times)

# The same AppImage again: every file is left as it was.
start_and_type Third 'Still on the desktop.'
quit_quenwick
after=$(times)
[ "$before" = "$after" ] || fail "a second start wrote again: $before / $after"
echo "ok"
