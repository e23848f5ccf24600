#pragma once
// One frame of the interface in character cells: the body rows, the status line, a panel over
// the body and the short lists and texts placed around them. Built afresh for every frame; it
// holds no pixels and no colours, only rows and columns of cells.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

struct FieldParts;

// The role of a row; the painters decide how each is drawn.
enum class RowKind : std::uint8_t {
    Text = 0,   // a line of the writing, an empty row inside the text
    Break = 1,  // a page boundary of the writing view, the title-page line above the first page
    Quiet = 2,  // filler rows, "↑ more" and "↓ more", details under a list entry
    Block = 3,  // rows placed as one column: menus, cards, messages, the lock and title page
};

// The three look flags builders pass together.
struct SpanStyle {
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;

    static constexpr SpanStyle plain() { return {}; }
    static constexpr SpanStyle bolded() { return {1, 0, 0}; }
    static constexpr SpanStyle underlined() { return {0, 0, 1}; }
    bool operator==(const SpanStyle&) const = default;
};

// A stretch of text in one look.
struct ViewSpan {
    std::string text;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t highlight = 0;  // reverse video

    ViewSpan() = default;
    explicit ViewSpan(std::string t, SpanStyle style = {}, std::uint8_t highlighted = 0)
        : text(std::move(t)),
          bold(style.bold),
          italic(style.italic),
          underline(style.underline),
          highlight(highlighted) {}

    SpanStyle style() const { return {bold, italic, underline}; }
    bool operator==(const ViewSpan&) const = default;
};

// One row.
struct ViewLine {
    std::vector<ViewSpan> spans;
    RowKind kind = RowKind::Text;

    ViewLine() = default;
    ViewLine(std::vector<ViewSpan> s, RowKind k) : spans(std::move(s)), kind(k) {}
    // One span of `text` in `style`.
    static ViewLine of(std::string text, RowKind kind, SpanStyle style = {});
    static ViewLine blank(RowKind kind = RowKind::Quiet) { return ViewLine({}, kind); }

    // The spans' texts joined with nothing between.
    std::string text() const;
    bool operator==(const ViewLine&) const = default;
};

// One item of the status line: its full text at level 0 and shorter forms from higher levels.
struct StatusItem {
    std::vector<std::pair<std::uint8_t, std::string>> variants;  // in the order added
    std::uint8_t side = 0;                                       // 0 left, 1 right

    static StatusItem left(std::string text);
    static StatusItem right(std::string text);
    // Appends (level, text); an empty text leaves the item out from that level on.
    StatusItem& shorter(std::uint8_t level, std::string text) &;
    StatusItem&& shorter(std::uint8_t level, std::string text) &&;
    // The text of the last variant whose level is not above `level`; empty when none is.
    std::string_view text_at_level(std::uint8_t level) const;

    bool operator==(const StatusItem&) const = default;
};

// A column and row of character cells.
struct CellPos {
    std::size_t column = 0;
    std::size_t row = 0;
    bool operator==(const CellPos&) const = default;
};

// A box over the body.
struct ViewPanel {
    std::optional<CellPos> cursor;  // row over `lines`, column from the panel's left edge
    std::vector<ViewLine> lines;    // with its frame lines when the builder draws a frame
    std::optional<ViewLine> one_line;
    bool centred = false;   // centred on the screen
    bool top_left = false;  // at the top left of the body; neither: lower right, sliding in

    bool operator==(const ViewPanel&) const = default;
};

// One entry of the list beside the writing.
struct SideEntry {
    std::string key;  // empty for a heading row
    std::string text;

    bool operator==(const SideEntry&) const = default;
};

struct View {
    std::size_t width = 0;           // App::width when built
    std::vector<ViewLine> rows;      // exactly the asked height
    std::optional<CellPos> cursor;   // the caret among `rows`; columns count characters
    std::vector<StatusItem> status_items;
    std::string status_text;         // when there are no status items
    std::string status_right;        // likewise
    std::optional<std::size_t> status_cursor;  // character column within status_text
    std::optional<std::pair<std::size_t, std::size_t>> status_selection;  // (first, end) columns
    std::optional<ViewPanel> panel;
    std::optional<std::size_t> printed_page;  // the printed page shown behind the cells
    std::vector<std::string> snippets;        // each cut to App::width characters
    std::optional<std::string> snippets_hint;
    std::optional<std::size_t> chosen_snippet;  // index into snippets while the bar chooses
    std::vector<SideEntry> side_entries;
    std::optional<std::string> side_scroll;
    std::vector<ViewLine> menu_column;
    std::vector<std::vector<ViewLine>> menu_trail;
    std::vector<ViewLine> beside_rows;
    std::uint8_t reader_beside = 0;  // 1: the body is drawn dimmed
    std::optional<std::string> suggestion;
    std::optional<std::string> kind_flash;
    std::uint8_t kind_flash_phase = 0;  // 2 in the first 0.35 s, then 1

    bool operator==(const View&) const = default;
};

// The spans of a shown piece of a text entry: up to three in `style`, the stretch between them
// highlighted, empty ones dropped; without a stretch one span of the whole text. Positions
// count characters.
std::vector<ViewSpan> highlighted_spans(const FieldParts& entry, SpanStyle style);

// A painter's test of whether the joined left and right texts fit its status line.
using StatusFit = std::function<bool(std::string_view left, std::string_view right)>;

// The character-cell painter's test: a + b + 5 ≤ the grid's width, a and b in characters.
bool status_fits_cells(std::size_t grid_width, std::string_view left, std::string_view right);
// The pixel painters' test: 0.6 × s × a + 0.6 × s × b ≤ width, s the type size.
bool status_fits_pixels(float size, float width, std::string_view left, std::string_view right);
StatusFit cells_fit(std::size_t grid_width);
StatusFit pixels_fit(float size, float width);

// The two texts of the status line: the view's texts when it has no items, else the items at
// the first level from 0 to 9 the test accepts, joined by "  ·  " (level 9 when none fits).
std::pair<std::string, std::string> status_line_texts(const View& view, const StatusFit& fits);
// The texts at one level, empty texts left out.
std::pair<std::string, std::string> status_texts_at_level(const View& view, std::uint8_t level);
// The texts the items of one side (0 left, 1 right) give at the level, in the items' order,
// empty ones left out.
std::vector<std::string> status_texts_at_level(std::span<const StatusItem> items, std::uint8_t side,
                                               std::uint8_t level);

// The status line as the character-cell painter draws it on a grid `grid_width` wide: the left
// text cut to the width less the right text less 3 characters, and the right text, when it
// shows, starting at `right_column` so that it ends one column before the right edge.
struct CellStatusLine {
    std::string left;
    std::string right;  // empty when it does not show
    std::size_t right_column = 0;
    bool operator==(const CellStatusLine&) const = default;
};
CellStatusLine cell_status_line(std::string_view left, std::string_view right,
                                std::size_t grid_width);

}  // namespace qw
