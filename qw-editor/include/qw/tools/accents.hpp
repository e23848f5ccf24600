#pragma once
// The accented forms a held letter offers.
#include <string>
#include <vector>

namespace qw {

// The forms of the character's row, in upper case for an upper-case letter (without "ß");
// none for a character without a row.
std::vector<std::string> accent_choices(char32_t character);

struct App;

// An auto-repeat of a held letter: opens the accent chooser when the letter has forms and was
// just typed before the cursor. True when the repeat is used up (also each further repeat of
// the chooser's own letter).
bool hold_letter_for_accents(App& app, char32_t character);

}  // namespace qw
