#pragma once
// The editor's interface drawn into character cells: the body rows of the View, the rule and the
// status line, the panels beside and over the body, the card, and the cursor; the text area is
// recorded in the TuiState for pointer hit tests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qw/cell_buffer.hpp"
#include "qw/terminal.hpp"

namespace qw {

struct App;
struct TuiState;
struct View;
struct ViewLine;
enum class RowKind : std::uint8_t;

// The six colours of the cell look.
struct CellPalette {
    CellColour paper = CellColour::rgb(248, 241, 227);
    CellColour ink = CellColour::rgb(59, 47, 36);
    CellColour faded = CellColour::rgb(150, 134, 112);  // secondary text, rules, borders
    CellColour italic = CellColour::rgb(115, 62, 98);
    CellColour bold = CellColour::rgb(126, 58, 18);
    CellColour underline = CellColour::rgb(53, 98, 49);
};

// The palette, or none for the no-colour look (the dim modifier then stands for faded ink), from
// the variables "NO_COLOR", "QW_EINK" (either present, whatever its value, asks for no colour)
// and "COLORTERM" (null for an unset variable).
std::optional<CellPalette> color_mode_from(const char* no_color, const char* eink,
                                           const char* colorterm);
// The palette of this process, read once.
const std::optional<CellPalette>& color_mode();

// Draws the App's interface into the terminal's draw pass: builds the View for the area less the
// rule and status line, copies the App's style facts into the TuiState and paints the View. An
// area under 10 × 3 cells is left alone.
void draw_tui(TuiState& state, TerminalFrame& frame, App& app);

// Paints the View into the area of the frame with the palette (none: the no-colour look).
void draw_interface(TuiState& state, TerminalFrame& frame, CellRect area, const View& view,
                    const std::optional<CellPalette>& palette);

// The status line's left and right texts for a grid `columns` wide.
std::pair<std::string, std::string> fit_cell_status_line(const View& view, std::size_t columns);

// The text shortened to `width` characters with "…", at a space in its second half when there is
// one; the whole text when it fits or the width is 0.
std::string cut_with_ellipsis(std::string_view text, std::size_t width);

// A row of one plain span.
ViewLine plain_hint_row(RowKind kind, std::string text);

// The text's words in lines of at most `width` characters (a longer word stands alone); with a
// limit, what lies beyond joins its last line, cut with an ellipsis.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width,
                                    std::optional<std::size_t> limit);

}  // namespace qw
