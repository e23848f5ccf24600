#!/usr/bin/env bash
# Replaces every "dog" in a piece, takes it back, then finds one and types over it.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Dogs.qw"
start_quenwick "$PIECE"

type_text 'Dog dog DOG.' 40
press ctrl+s
wait_for_line "$PIECE" 10 'Dog dog DOG.'

# Replace: what to look for, what to put in, then all the rest at once.
press alt+F2
wait_for_screen Field ReplaceFind
type_text 'dog' 40
press Return
wait_for_screen Field ReplaceWith
type_text 'cat' 40
press Return
wait_for_screen ReplaceCard
type_text 'a'
wait_for_screen Writing
press ctrl+s
wait_for_line "$PIECE" 10 'Cat cat CAT.'

press ctrl+z
press ctrl+s
wait_for_line "$PIECE" 10 'Dog dog DOG.'

# Find: the shown match goes with one Backspace.
press F2
wait_for_screen Field Find
type_text 'dog' 40
press Return
wait_for_screen Writing
press BackSpace
type_text 'cow' 40
press ctrl+s
wait_for_line "$PIECE" 10 'cow dog DOG.'

quit_quenwick
echo "ok"
