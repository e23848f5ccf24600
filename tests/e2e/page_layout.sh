#!/usr/bin/env bash
# Choosing a page layout and a chapter flourish from the Page layout menu of a new piece.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Layout.qw"
start_quenwick "$PIECE"
type_text 'Words'
press ctrl+s
wait_for_line "$PIECE" 10 '% preset: demy'

# Opens "Page layout" from the menu, which ignores a character typed in its first half second,
# counted from when it opened.
open_page_layout() {
    press Escape
    wait_for_screen Menu Menu
    sleep 0.6
    type_text 'pp' 200
    press Return
    wait_for_screen Menu 'Page layout'
}

open_page_layout
type_text 'm'
press Return
press ctrl+s
wait_for_line "$PIECE" 10 '% preset: a4-manuscript'
press ctrl+z
press ctrl+s
wait_for_line "$PIECE" 10 '% preset: demy'

open_page_layout
type_text 'f'
press Return
press Up
press Up
press Up
press Return
wait_for_line "$QW_CONFIG_DIR/settings" 10 'flourish = leaves'
press ctrl+s
wait_for_line "$PIECE" 10 '% chapter_ornament: leaves'

quit_quenwick
echo "ok"
