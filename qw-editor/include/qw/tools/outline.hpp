#pragma once
// The outline of the open piece: a foldable tree of parts, chapters, journal months and entries,
// scenes, screenplay exchanges and single paragraphs. It is a snapshot of the paragraphs, built
// when the outline opens and again after every change made from it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/edit/position.hpp"

namespace qw {

struct App;

struct OutlineEntry {
    std::string label;
    std::size_t paragraph = 0;  // the paragraph the entry stands for
    std::size_t end = 0;        // one past the last paragraph of its range
    std::size_t target = 0;     // where going to the entry puts the cursor
    std::uint8_t level = 0;     // 0 to 4; smaller is higher

    bool operator==(const OutlineEntry&) const = default;
};

struct Outline {
    std::vector<OutlineEntry> entries;  // in document order, never empty
    std::vector<std::uint8_t> levels;   // the distinct levels of the entries, ascending
    std::vector<bool> open;             // per entry: its children show
    std::string page_digits;            // a page number being typed
    std::size_t chosen = 0;
    std::size_t depth = 1;        // 1 to the number of levels
    std::size_t scroll_top = 0;   // the first visible row drawn
    Position return_to;           // the cursor when the outline was built
    bool has_lead_entry = false;  // the first entry stands for the whole piece or its opening

    // Zooms to `depth` (held to 1 … the number of levels), folding every entry anew.
    void set_depth(std::size_t depth);
    // The indices of the entries shown, in order.
    std::vector<std::size_t> visible_rows() const;
    // Moves a hidden choice to the last shown entry before it (the first entry when none is).
    void keep_choice_visible();
    // The nearest earlier entry with a smaller level.
    std::optional<std::size_t> parent_of(std::size_t entry) const;
    // The position of the entry's level among `levels`.
    std::size_t rank_of(std::size_t entry) const;
    // Opens every ancestor of the entry.
    void open_ancestors_of(std::size_t entry);
};

// A heading's label: a Roman numeral gets its value in figures after it ("Chapter XIV (14)").
std::string outline_heading_label(std::string_view heading);
// The text cut to 48 characters, trailing white space removed, with "…".
std::string clip_label(std::string_view text);

// Moves the chosen entry of `outline` (taken out of the App) with everything in it past its
// sibling above (`up`) or below, as one undoable edit, then builds the outline anew; when it
// can't move, the outline goes back into the App unchanged with the reason in the status line.
void move_outline_entry(App& app, Outline outline, bool up);

}  // namespace qw
