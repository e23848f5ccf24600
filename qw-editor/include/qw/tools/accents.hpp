#pragma once
// The accented forms a held letter offers.
#include <string>
#include <vector>

namespace qw {

// The forms of the character's row, in upper case for an upper-case letter (without "ß");
// none for a character without a row.
std::vector<std::string> accent_choices(char32_t character);

}  // namespace qw
