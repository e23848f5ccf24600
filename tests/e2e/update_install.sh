#!/usr/bin/env bash
# The update check finds a newer version on the (fake) update server, fetches the AppImage, and
# puts it in place of the one it runs as, then offers the restart on the status line. A list
# signed by another key is refused, and its package is never asked for.
. "$(dirname "$0")/e2e_lib.sh"

prepare_update_server
PACKAGE="$SERVE/Quenwick-9.0.0.AppImage"
{ printf '#!/bin/sh\necho "Quenwick 9.0.0"\n'; head -c 300000 /dev/urandom; } > "$PACKAGE"
printf 'version = 9.0.0\nlinux-x86_64-appimage = /pkg/Quenwick-9.0.0.AppImage %s %s\n' \
    "$(sha256sum "$PACKAGE" | cut -d' ' -f1)" "$(stat -c %s "$PACKAGE")" > "$SERVE/stable.txt"
"$QW_E2E_SIGNER" sign "$WORK/secret" "$SERVE/stable.txt"
cat > "$SERVE/answers.json" <<JSON
{
  "/updates/stable.txt": {"body_file": "$SERVE/stable.txt"},
  "/updates/stable.txt.sig": {"body_file": "$SERVE/stable.txt.sig"},
  "/pkg/Quenwick-9.0.0.AppImage": {"body_file": "$PACKAGE"}
}
JSON
start_fake_server "$SERVE/answers.json" "$SERVE/requests.jsonl"

export QW_UPDATE_URL="http://127.0.0.1:$PORT" QW_UPDATE_PUBLIC_KEY="$KEY"
export APPIMAGE="$WORK/app/Quenwick.AppImage"
OLD='the AppImage this copy runs as'
printf '%s' "$OLD" > "$APPIMAGE"
package_requests() { grep -c '"path": "/pkg/Quenwick-9.0.0.AppImage"' "$SERVE/requests.jsonl" || true; }

start_x

# With no key pressed the check begins 20 s after the start.
began=$SECONDS
start_quenwick "$QW_WRITING_DIR/Update.qw"
shot before
offered() { last_frame && [[ "$F_STATUS" == *'Quenwick 9.0.0 is here: Restart to update (Ctrl+Shift+R)'* ]]; }
until offered; do
    [ $((SECONDS - began)) -le 45 ] || frames_fail "no update was offered within 45 s"
    sleep 0.1
done
wait_until_still
shot after
cmp -s "$PACKAGE" "$APPIMAGE" || fail "Quenwick.AppImage does not hold the package"
[ "$(stat -c %a "$APPIMAGE")" = 755 ] || fail "Quenwick.AppImage has mode $(stat -c %a "$APPIMAGE")"
[ ! -e "$WORK/app/.quenwick-update" ] || fail "the staging folder was left behind"
[ ! -e "$WORK/app/Quenwick.AppImage.new" ] || fail "the new file was left beside the AppImage"
[ "$(package_requests)" = 1 ] || fail "the package was asked for $(package_requests) times"
changed=$(differing before after 1000x40+0+660)
[ "$changed" -gt 0 ] || fail "the status line looks as it did before the check"
quit_quenwick 10

# The same list signed by a stranger: refused, said on standard error, nothing fetched.
"$QW_E2E_SIGNER" sign "$WORK/stranger" "$SERVE/stable.txt"
printf '%s' "$OLD" > "$APPIMAGE"
chmod 644 "$APPIMAGE"
: > "$SERVE/requests.jsonl"
began=$SECONDS
start_quenwick "$QW_WRITING_DIR/Update.qw"
until grep -qxF 'update: the list isn'"'"'t signed by Quenwick' "$WORK/stderr.log"; do
    [ $((SECONDS - began)) -le 45 ] || fail "no refusal of the list within 45 s"
    sleep 0.1
done
[ "$(cat "$APPIMAGE")" = "$OLD" ] || fail "Quenwick.AppImage changed"
[ "$(package_requests)" = 0 ] || fail "the package of a refused list was asked for"
grep -qF '"path": "/updates/stable.txt.sig"' "$SERVE/requests.jsonl" || fail "the list was never fetched"
quit_quenwick 10
echo "ok"
