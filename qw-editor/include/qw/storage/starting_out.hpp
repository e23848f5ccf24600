#pragma once
// New pieces: the kind the tour counts, the letter row of "Start something new", and what the
// writer reads when a new piece's file can't be made.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qw/commands/menu.hpp"
#include "qw/commands/tour_kind.hpp"
#include "qw/preset.hpp"

namespace qw {

// Script, poems, journal, letter (only on a correspondent's copy) or novel; none for an article
// and for a letter on any other copy.
std::optional<TourKind> new_piece_tour_kind(const Preset& preset, bool correspondent);

// The letter row: a love letter on Corran's copy, else a letter; the first-time sentence only
// when the tour may show. `preset_place` is the letter preset's place among the nine.
MenuEntry letter_choice_entry(bool corrans_copy, bool tour_may_show, std::size_t preset_place);

// The message for a new piece's file that couldn't be made, by its errno, naming the folder.
std::string new_piece_failure(int error, std::string_view folder);

// The rest of the first line of the piece text that begins with `prefix` ("% title: ").
std::optional<std::string_view> header_line_value(std::string_view text, std::string_view prefix);

}  // namespace qw
