#!/bin/bash
# Writes the novel in "demy" as PDF with the runs handed to cairo together and one by one, and
# checks that the two files read and look the same: pdftotext's text byte for byte, pdffonts'
# list, the page count, and pages 1, 2, 100 and 426 drawn by pdftoppm at 100 dpi, pixel by pixel.
#   bench/compare_novel_pdfs.sh [BUILD_DIR]   (default build/release; builds novel_pdfs there)
set -euo pipefail

BUILD=${1:-build/release}
cmake --build "$BUILD" --target novel_pdfs >/dev/null
WORK=$(mktemp -d "${TMPDIR:-/tmp}/novel-pdfs.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bench/novel_pdfs" "$WORK"

status=0
same() {
    local what=$1 a=$2 b=$3
    if cmp -s "$a" "$b"; then
        echo "same: $what"
    else
        echo "DIFFERENT: $what"
        diff <(head -c 20000 "$a") <(head -c 20000 "$b") | head -n 20 || true
        status=1
    fi
}

for way in batched run-by-run; do
    pdftotext "$WORK/$way.pdf" "$WORK/$way.txt"
    pdffonts "$WORK/$way.pdf" >"$WORK/$way.fonts"
    pdfinfo "$WORK/$way.pdf" | sed -n 's/^Pages: *//p' >"$WORK/$way.pages"
done
same "text ($(wc -c <"$WORK/batched.txt") bytes)" "$WORK/batched.txt" "$WORK/run-by-run.txt"
same "fonts ($(($(wc -l <"$WORK/batched.fonts") - 2)) listed)" "$WORK/batched.fonts" "$WORK/run-by-run.fonts"
same "page count ($(cat "$WORK/batched.pages"))" "$WORK/batched.pages" "$WORK/run-by-run.pages"
for page in 1 2 100 426; do
    for way in batched run-by-run; do
        pdftoppm -r 100 -f "$page" -l "$page" -singlefile "$WORK/$way.pdf" "$WORK/$way-$page"
    done
    same "page $page at 100 dpi" "$WORK/batched-$page.ppm" "$WORK/run-by-run-$page.ppm"
done
ls -l "$WORK"/*.pdf | awk '{print $5, $NF}' | sed "s|$WORK/||"
exit $status
