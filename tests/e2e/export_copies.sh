#!/usr/bin/env bash
# Makes a PDF and a Word copy of a chapter from the Print and export menu: beside the piece, the
# program's own copy replaced, a copy the writer changed kept and a numbered one made beside it.
. "$(dirname "$0")/e2e_lib.sh"

NOVEL="$(dirname "$0")/../../bench/data/pride-and-prejudice.txt"
PY=/usr/bin/python3
for tool in qpdf pdftotext; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
"$PY" -c 'import docx' 2>/dev/null || { echo "skipped: no python-docx"; exit 77; }

PIECE="$QW_WRITING_DIR/Story.qw"
{
    printf '%% preset: demy\n%% title: My Novel\n'
    # Chapter 1, one paragraph a line, its heading a chapter heading.
    awk '/^Chapter 1$/ {on=1; print "{Chapter}" $0; next} /^Chapter 2$/ {exit}
         on && NF {gsub(/[\\{%_*]/, ""); print}' "$NOVEL"
} > "$PIECE"
PDF="$QW_WRITING_DIR/My Novel.pdf"
LIST="$QW_DATA_DIR/exported"

# The list's line for a file: FNV-1a of its bytes, its length in hex, a tab, its path.
list_line() {
    "$PY" - "$1" <<'PYEOF'
import os, sys
path = sys.argv[1]
h = 0xcbf29ce484222325
data = open(path, 'rb').read()
for b in data:
    h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
print('%016x%x\t%s' % (h, len(data), os.path.realpath(path)))
PYEOF
}

wait_for_file() {
    for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.1; done
    fail "$1 was not made"
}

# Waits up to 10 s for the list to hold exactly the line of the file $1, as the export writes it
# after the copy itself.
wait_for_list_of() {
    for _ in $(seq 1 100); do
        [ -f "$LIST" ] && [ "$(cat "$LIST")" = "$(list_line "$1")" ] && return 0
        sleep 0.1
    done
}

start_x
start_quenwick "$PIECE"
press ctrl+End
type_text ' Quiet words typed last.'

# Print and export, a menu: a letter typed in its first half second, counted from when it
# opened, is not taken.
export_as() {
    press ctrl+p
    wait_for_screen Menu 'Print and export'
    sleep 0.6
    type_text "$1" 60
    press Return
}

export_as m
wait_for_file "$PDF"
wait_for_list_of "$PDF"
qpdf --check "$PDF" >/dev/null || fail "qpdf finds fault with the PDF"
# The PDF's text as one line: words broken at a line's end joined again.
pdf_text() { pdftotext "$1" - | sed ':a;N;$!ba;s/-\n//g;s/\n/ /g'; }
pdf_text "$PDF" | grep -q 'Quiet words typed last' || fail "the typed words are not in the PDF"
pdf_text "$PDF" | grep -q 'universally acknowledged' || fail "the chapter is not in the PDF"
[ "$(wc -l < "$LIST")" -eq 1 ] || fail "the list holds $(wc -l < "$LIST") lines"
[ "$(cat "$LIST")" = "$(list_line "$PDF")" ] || fail "the list's line is $(cat "$LIST")"
import -window root "$WORK/made.png" || fail "no screenshot"
[ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$WORK/made.png" "$E2E_KEEP_SHOTS/export-made.png"

# Again: the untouched copy is replaced, still one line.
first=$(cat "$LIST")
type_text ' More.'
export_as m
for _ in $(seq 1 100); do [ "$(cat "$LIST")" != "$first" ] && break; sleep 0.1; done
wait_for_list_of "$PDF"
[ "$(wc -l < "$LIST")" -eq 1 ] || fail "the list holds $(wc -l < "$LIST") lines after a second copy"
[ "$(cat "$LIST")" = "$(list_line "$PDF")" ] || fail "the list does not key the new copy"
[ ! -e "$QW_WRITING_DIR/My Novel (2).pdf" ] || fail "a numbered copy beside an untouched one"

# The writer changes the copy: it stays as they left it and the next one takes a number.
printf 'x' >> "$PDF"
edited=$(sha256sum < "$PDF")
export_as m
wait_for_file "$QW_WRITING_DIR/My Novel (2).pdf"
sleep 0.5
[ "$(sha256sum < "$PDF")" = "$edited" ] || fail "the writer's changed copy was replaced"
qpdf --check "$QW_WRITING_DIR/My Novel (2).pdf" >/dev/null || fail "qpdf finds fault with the numbered copy"

export_as w
DOCX="$QW_WRITING_DIR/My Novel.docx"
wait_for_file "$DOCX"
sleep 0.5
"$PY" - "$DOCX" <<'PYEOF' || fail "python-docx can't read the Word copy"
import sys, docx
d = docx.Document(sys.argv[1])
assert any('universally acknowledged' in p.text for p in d.paragraphs)
PYEOF
import -window root "$WORK/word.png" || fail "no screenshot"
[ -n "${E2E_KEEP_SHOTS:-}" ] && cp "$WORK/word.png" "$E2E_KEEP_SHOTS/export-word.png"

quit_quenwick
echo "ok"
