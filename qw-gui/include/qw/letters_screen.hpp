#pragma once
// The letters screen: every page of every letter in reach lies as a sheet in one deck, the open
// letter's current page on top, at one common size that fits the largest page. The painter itself
// is declared with the other screen painters (qw/screen_painters.hpp).
#include <cstdint>
#include <utility>
#include <vector>

#include "qw/frame.hpp"

namespace qw {

struct App;
struct Painter;

// The letters the deck is made of and the stamp its pictures are kept by: the Your letters list
// when it is being browsed, else the batch being read (those read before, the open one, those to
// come), its stamp marked apart for each of the two ways the batch can be shown.
struct LetterEntries {
    std::uint64_t count = 0;
    std::uint64_t current = 0;
    std::uint64_t stamp = 0;
};

// Bits that keep the batch's stamp on the page-by-page deck and on the one letters arrive in
// apart from each other.
inline constexpr std::uint64_t stack_path_bit = std::uint64_t{1} << 62;
inline constexpr std::uint64_t letters_path_bit = std::uint64_t{1} << 63;

// Whether the letters arrive one by one on the deck: a batch with other letters in it, not the
// browsed list, and animations on.
bool letters_arrive(const Painter& painter, const App& app);

LetterEntries letter_entries(const App& app, bool letters_path);

// The page size of every entry in thousandths of a point: the open letter's for the current
// entry and for any entry whose letter cannot be built.
std::vector<std::pair<std::int64_t, std::int64_t>> collect_entry_page_sizes(
    const App& app, const LetterEntries& entries);

// The page count of every entry, at least 1; 1 for an entry whose letter cannot be built.
std::vector<std::uint64_t> collect_entry_page_counts(const App& app, const LetterEntries& entries);

// The counts the deck is laid out with on the letters path: a letter not seen yet (past
// current + seen_after), and the open one while it arrives, lie as one folded sheet.
std::vector<std::uint64_t> letters_path_counts(std::vector<std::uint64_t> counts,
                                               std::uint64_t current, std::uint64_t seen_after,
                                               bool arriving);

// The sheet the deck comes to rest on: the sheets of the entries before the current one, then
// the open letter's page, which does not count while the letter arrives.
std::uint64_t deck_target(const std::vector<std::uint64_t>& counts, std::uint64_t current,
                          std::uint64_t page_index, bool arriving);

// Pixels per inch for every sheet: the largest page fits the area above the lines, never larger
// than life when the screen's size is known.
float letter_sheet_dpi(const Painter& painter, std::uint32_t width, std::uint32_t height,
                       const std::vector<std::pair<std::int64_t, std::int64_t>>& page_sizes);

// How far a refused turn nudges the letter, 0 … about 0.58: a quick shake that dies out over
// 0.4 s from `letter_fade_at`.
float letter_nudge(const Painter& painter);

// Moves every row left by k pixels, the uncovered columns taking the top-left pixel's colour.
void shift_frame_left(Frame& frame, std::uint32_t k);

}  // namespace qw
