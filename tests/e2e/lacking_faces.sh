#!/usr/bin/env bash
# A piece in a script its faces lack: the page shows boxes, Hebrew reads right to left, and the
# status line says once that the characters print as boxes.
. "$(dirname "$0")/e2e_lib.sh"

NOTICE='Some characters have no face here: they print as boxes'
status_is() { last_frame && [ "$F_STATUS" = "$1" ]; }

start_x
PIECE="$QW_WRITING_DIR/Letters home.qw"
printf '%% preset: a4-manuscript\nShe wrote \xe4\xb8\xad\xe6\x96\x87 on the card.\n\n\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d, she said.\n' \
    > "$PIECE"
launch_quenwick "$PIECE"
frames_until status_is "$NOTICE" || frames_fail "the notice never showed"
wait_until_still
shot opened

# The next key clears it, and it is not said again.
type_text 'x'
status_is "$NOTICE" && fail "the notice stayed after a key"
type_text ' more'
status_is "$NOTICE" && fail "the notice came back"
press ctrl+s
quit_quenwick
echo "ok"
