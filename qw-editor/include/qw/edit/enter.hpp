#pragma once
// Enter in the writing view: ends a paragraph and starts the next of the kind the writer most
// likely wants there, and finishes small pieces of structure on the way.
#include "qw/document.hpp"

namespace qw {

struct App;

// One Enter.
void press_enter(App& app);

// The kind the second part of a split paragraph takes in ordinary writing.
ParagraphKind enter_successor(ParagraphKind kind);

// The steps of Enter that walk a screenplay's and a letter's sequence of kinds; each ends the
// Enter. screenplay_enter serves every paragraph of a screenplay, letter_enter the six letter
// kinds of a letter.
void screenplay_enter(App& app);
void letter_enter(App& app);

}  // namespace qw
