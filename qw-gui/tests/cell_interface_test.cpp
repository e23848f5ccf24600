/*
 * Draws hand-made Views onto an in-memory Terminal and reads back symbols, colours, modifiers and
 * the cursor. Each paint makes a new Terminal, so what lasts from one frame to the next is held in
 * the TuiState: slide times, the number of stacked panels, and the map from cells to text
 * positions. Pointer checks therefore need a paint first, and slide checks paint the same state
 * again after moving the clock. Text helpers such as cutting and wrapping are checked directly,
 * because the status line's expected text depends on them.
 */
#include "qw/cell_interface.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/tui_state.hpp"
#include "qw/unicode.hpp"
#include "qw/view/view.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::advance_clock;

const CellPalette palette;

// Paints the View as the window painter would, on ink and paper, and answers the terminal.
Terminal paint(TuiState& state, const View& view, std::uint16_t cols, std::uint16_t rows,
               const std::optional<CellPalette>& colours = palette) {
    Terminal terminal(cols, rows, &display_width);
    terminal.draw([&](TerminalFrame& frame) {
        // The base colours go down before the interface is drawn, so cells it leaves unstyled show
        // ink on paper. Without a palette this is skipped and they keep the terminal's own
        // colours.
        if (colours) frame.buffer.set_style(frame.area, {.fg = colours->ink, .bg = colours->paper});
        draw_interface(state, frame, frame.area, view, colours);
    });
    return terminal;
}

// The result is UTF-8, so positions in it count bytes. Past a symbol such as │, which takes three,
// a byte offset no longer equals a column.
std::string row_text(const Terminal& terminal, std::uint16_t y) {
    std::string text;
    for (std::uint16_t x = 0; x < terminal.size().width; ++x)
        text += terminal.cells().get(x, y)->symbol;
    return text;
}

// The symbols of `n` columns from `x`.
std::string columns_text(const Terminal& terminal, std::uint16_t y, std::uint16_t x,
                         std::uint16_t n) {
    // Counting cells instead of bytes keeps this right after wide or multi-byte symbols. The span
    // must end within the terminal, since the cell pointer is used unchecked.
    std::string text;
    for (std::uint16_t k = 0; k < n; ++k) text += terminal.cells().get(x + k, y)->symbol;
    return text;
}

// The reference points into the terminal, so it must not be kept after a temporary terminal is
// gone. The position must lie inside the grid.
const Cell& at(const Terminal& terminal, std::uint16_t x, std::uint16_t y) {
    return *terminal.cells().get(x, y);
}

// No cursor is set here, so a case that needs a pointer map or a visible cursor must add one.
View blank_view(std::size_t body_rows, std::size_t width = 20) {
    View view;
    view.width = width;
    view.rows.assign(body_rows, ViewLine::blank());
    return view;
}

ViewLine text_row(std::string text, SpanStyle style = {}) {
    return ViewLine::of(std::move(text), RowKind::Text, style);
}

TEST(ColorMode, NoColorOrEinkTurnColoursOffAndColortermNamesNoOtherPalette) {
    // Being set is what counts for the first two arguments: an empty string or "0" turns colours
    // off just as well, and only null means unset.
    EXPECT_FALSE(color_mode_from("", nullptr, "truecolor"));
    EXPECT_FALSE(color_mode_from(nullptr, "0", "truecolor"));
    EXPECT_FALSE(color_mode_from(nullptr, "", nullptr));
    EXPECT_TRUE(color_mode_from(nullptr, nullptr, "truecolor"));
    EXPECT_TRUE(color_mode_from(nullptr, nullptr, "24bit"));
    EXPECT_TRUE(color_mode_from(nullptr, nullptr, "256"));
    EXPECT_TRUE(color_mode_from(nullptr, nullptr, nullptr));
}

TEST(CutWithEllipsis, CutsAtASpaceInTheSecondHalfOrKeepsTheWidthLessOne) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string cut;
    };
    // Thirty letters without a space leave no place to break, so each variant below adds a single
    // space where it is wanted.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzabcd";  // 30 characters
    std::string sixteenth = letters;
    sixteenth[15] = ' ';
    std::string fifth = letters;
    fifth[4] = ' ';
    // At width 20 there is room for 19 characters and the ellipsis. A space at 15 lies in the
    // second half and becomes the cut, while one at 4 would waste too much, so all 19 are kept.
    // Separators and punctuation left at the end are dropped, as after "Next (Ctrl+G)". Width 0
    // leaves the text whole, and é counts as one character.
    for (const Case& c : {
             Case{sixteenth, 20, sixteenth.substr(0, 15) + "…"},
             Case{fifth, 20, fifth.substr(0, 19) + "…"},
             Case{letters, 30, letters},
             Case{letters, 0, letters},
             Case{"Next (Ctrl+G)  ·  Back (Esc)", 20, "Next (Ctrl+G)…"},
             Case{"Words, more words: yes", 20, "Words, more words…"},
             Case{"ééééé ééééé ééééé", 12, "ééééé ééééé…"},
             Case{"ééééé ééééé ééééé", 14, "ééééé ééééé…"},
         })
        EXPECT_EQ(cut_with_ellipsis(c.text, c.width), c.cut) << c.text;
}

TEST(WrapWords, FillsLinesAndJoinsWhatPassesTheLimit) {
    // "one two" is 7 wide and adding "three" would make 13, while "three four" is 10, one over the
    // limit of 9.
    EXPECT_EQ(wrap_words("one two three four", 9, std::nullopt),
              (std::vector<std::string>{"one two", "three", "four"}));
    // A word longer than the width gets a line to itself and is not split, so callers can receive
    // lines wider than they asked for.
    EXPECT_EQ(wrap_words("a enormouslylongword b", 5, std::nullopt),
              (std::vector<std::string>{"a", "enormouslylongword", "b"}));
    // The last permitted line takes all the remaining words, "three four five", and is then cut to
    // 9: the space at 5 is in the second half, which gives "three…".
    EXPECT_EQ(wrap_words("one two three four five", 9, 2),
              (std::vector<std::string>{"one two", "three…"}));
    EXPECT_TRUE(wrap_words("  \n ", 9, std::nullopt).empty());
}

class CellInterfaceTest : public test::EditorTest {};

TEST_F(CellInterfaceTest, TooSmallAnAreaIsLeftAloneAndTheSmallestGetsOneBodyRow) {
    App app = test::make_app({test::body("Hello.")});
    std::size_t built_for = 0;
    std::size_t columns_seen = 0;
    // The hook stands in for building the View and records what it was given. While `built_for` is
    // 0 it has not run, which is how the small sizes are shown to be left alone.
    app.view_hook = [&](View& view) {
        built_for = view.rows.size();
        columns_seen = app.window_columns;
        view.rows[0] = text_row("Hello.");
    };
    // A state made with true shows panels at once. One made with false lets them slide.
    TuiState state(true);
    // Each pair fails in one direction only: 9 columns is one too few, and 2 rows leave no body
    // row beside the rule and the status line.
    for (auto [cols, rows] : {std::pair{9, 5}, std::pair{20, 2}}) {
        Terminal t(static_cast<std::uint16_t>(cols), static_cast<std::uint16_t>(rows),
                   &display_width);
        t.draw([&](TerminalFrame& frame) { draw_tui(state, frame, app); });
        EXPECT_TRUE(t.changed_cells().empty());
        EXPECT_EQ(built_for, 0u);
    }
    Terminal t(10, 3, &display_width);
    t.draw([&](TerminalFrame& frame) { draw_tui(state, frame, app); });
    EXPECT_EQ(built_for, 1u);
    EXPECT_EQ(columns_seen, 10u);  // the grid's width reached the App before the View
    EXPECT_EQ(row_text(t, 0), "Hello.    ");
    EXPECT_EQ(row_text(t, 1), "──────────");
}

TEST_F(CellInterfaceTest, SpanLooksAndTheArrowOfAnOverlongRow) {
    View view = blank_view(3);
    // The spans start at columns 0, 2 and 5, which is where the cells are read below. The extra 1
    // on "lit" marks it as highlighted, and that shows as reversed, not as another colour.
    view.rows[0] = ViewLine({ViewSpan("bi", SpanStyle{1, 1, 0}), ViewSpan("lit", {}, 1),
                             ViewSpan("u", SpanStyle::underlined())},
                            RowKind::Text);
    view.rows[1] = text_row(std::string(40, 'x'));
    view.rows[2] = ViewLine::of("quiet", RowKind::Quiet);
    TuiState state(true);
    const Terminal t = paint(state, view, 30, 5);
    // The writing column: (30 − 20) div 2 = 5 is under 12 columns of spare room, so it starts at 0.
    const Cell& bold_italic = at(t, 0, 0);
    EXPECT_EQ(bold_italic.fg, palette.italic);
    EXPECT_EQ(bold_italic.modifiers, modifier::bold | modifier::italic);
    const Cell& lit = at(t, 2, 0);
    EXPECT_EQ(lit.fg, palette.ink);
    EXPECT_EQ(lit.modifiers, modifier::reversed);
    EXPECT_EQ(at(t, 5, 0).fg, palette.underline);
    EXPECT_EQ(at(t, 5, 0).modifiers, modifier::underlined);
    // Of the 40 letters 29 are drawn, and the last column is given to the arrow that tells of
    // more.
    EXPECT_EQ(row_text(t, 1), std::string(29, 'x') + "→");
    EXPECT_EQ(at(t, 29, 1).modifiers, modifier::bold);
    EXPECT_EQ(row_text(t, 2), std::string(30, ' '));  // quiet rows are not drawn in the body
}

TEST_F(CellInterfaceTest, TheStatusLineFallsBackToLevelNineCutWithAnEllipsis) {
    View view = blank_view(1);
    view.status_items.push_back(StatusItem::left("A first item that is long"));
    // From level 3 on this item reads "second", but even that is too long beside the first one, so
    // the line has to be cut as well.
    view.status_items.push_back(StatusItem::left("second words here").shorter(3, "second"));
    view.status_items.push_back(StatusItem::right("right"));
    TuiState state(true);
    // Cutting to 22 keeps 21 characters, the last of them a space. That is where the cut falls, so
    // "A first item that is" and its ellipsis take 21 columns.
    const Terminal t = paint(state, view, 30, 3);
    // Level 9: "A first item that is long  ·  second" (36) and "right"; room 30 − 8 = 22.
    EXPECT_EQ(row_text(t, 2), " A first item that is…  right ");
    EXPECT_EQ(at(t, 1, 2).fg, palette.faded);
    // Typing dims the line unless the App has a message of its own.
    state.typing = true;
    EXPECT_EQ(at(paint(state, view, 30, 3), 1, 2).modifiers, modifier::dim);
    state.status_message = true;
    EXPECT_EQ(at(paint(state, view, 30, 3), 1, 2).modifiers, 0);
}

TEST_F(CellInterfaceTest, ADimmedBodyWithoutACardLeavesTheBesidePanelClear) {
    View view = blank_view(4, 20);
    view.rows[0] = text_row("writing");
    view.beside_rows = {ViewLine::of("Reader", RowKind::Text)};
    // This dims the writing while the reader's panel is in use. The View has no card, so the panel
    // itself is what must stay clear.
    view.reader_beside = 1;
    TuiState state(true);
    const Terminal t = paint(state, view, 80, 6);
    // The beside panel is 42 wide with its border at 42; the writing moves to column 44.
    EXPECT_EQ(at(t, 1, 0).symbol, "R");
    EXPECT_EQ(at(t, 1, 0).modifiers & modifier::dim, 0);
    EXPECT_EQ(at(t, 42, 0).symbol, "│");
    bool writing_dimmed = false;
    // The search begins past the border, so the letter found belongs to the writing. If none is
    // found the flag stays false and the check fails.
    for (std::uint16_t x = 43; x < 80; ++x)
        if (at(t, x, 0).symbol == "w") writing_dimmed = at(t, x, 0).modifiers & modifier::dim;
    EXPECT_TRUE(writing_dimmed);
    EXPECT_FALSE(state.excluded);
}

TEST_F(CellInterfaceTest, PanelWidthsBordersAndTheRightHandSlide) {
    TuiState state(true);
    View beside = blank_view(3);
    beside.beside_rows = {ViewLine::of("Entry", RowKind::Text)};
    // With 25 columns there is no room for a panel of 42 and writing next to it, so the panel
    // takes everything.
    const Terminal narrow = paint(state, beside, 25, 5);
    // The whole width, with no border and no joint in the rule.
    EXPECT_EQ(row_text(narrow, 0), " Entry" + std::string(19, ' '));
    for (std::uint16_t y = 0; y < 3; ++y)
        EXPECT_EQ(row_text(narrow, y).find("│"), std::string::npos);
    std::string rule;
    for (int i = 0; i < 25; ++i) rule += "─";
    EXPECT_EQ(row_text(narrow, 3), rule);

    View right = blank_view(3);
    right.side_entries = {{"", "Shortcuts"}, {"Ctrl+S", "Save"}};
    TuiState s44(true);
    // At 44 columns the panel still takes the whole width. One more column is enough for a border:
    // 45 − 42 − 1 = 2.
    EXPECT_EQ(row_text(paint(s44, right, 44, 5), 0).find("│"), std::string::npos);
    TuiState s45(false);
    s45.slide_length_ms = 160;
    // The first paint only starts the slide, so the border has not reached its place yet.
    const Terminal sliding = paint(s45, right, 45, 5);
    EXPECT_NE(at(sliding, 2, 0).symbol, "│");
    EXPECT_TRUE(s45.is_animating());
    // 200 ms is past the slide's 160, so the next paint of the same state shows the panel at rest.
    advance_clock(200ms);
    const Terminal slid = paint(s45, right, 45, 5);
    EXPECT_EQ(at(slid, 2, 0).symbol, "│");
    EXPECT_EQ(at(slid, 2, 3).symbol, "┴");
    // An entry with an empty key is a heading, drawn in capitals and faded ink. The length taken
    // from this string is in bytes, which matches what `row_text` returns.
    const std::string heading = "  │ SHORTCUTS ";
    EXPECT_EQ(row_text(slid, 1).substr(0, heading.size()), heading);
    EXPECT_EQ(at(slid, 3, 1).fg, palette.faded);
}

TEST_F(CellInterfaceTest, ATitledCardUnderNoAnimationShowsOnlyItsTitle) {
    View view = blank_view(6);
    ViewPanel card;
    card.lines = {ViewLine::of("┌──────┐", RowKind::Block),
                  ViewLine::of("│ body │", RowKind::Block),
                  ViewLine::of("└──────┘", RowKind::Block)};
    card.one_line = ViewLine::of("Tour", RowKind::Block);
    view.panel = card;
    TuiState still(true);
    // Without slides the card's lines are not drawn at all. The title stands alone, with one free
    // column to its right.
    const Terminal t = paint(still, view, 30, 8);
    // Bottom right: row 6 − 1 = 5, column 30 − 4 − 1 = 25.
    EXPECT_EQ(row_text(t, 5), std::string(25, ' ') + "Tour ");
    for (std::uint16_t y = 0; y < 5; ++y) EXPECT_EQ(row_text(t, y), std::string(30, ' '));

    // With animation the card slides out, leaving its title tab at the edge.
    TuiState moving(false);
    // A length of 0 finishes the slide within the first frame, so no clock step is needed. The tab
    // is three rows high, and its right border falls outside the window.
    moving.slide_length_ms = 0;
    const Terminal tab = paint(moving, view, 30, 8);
    EXPECT_EQ(row_text(tab, 3), std::string(25, ' ') + "┌────");
    EXPECT_EQ(row_text(tab, 4), std::string(25, ' ') + "│Tour");
    EXPECT_EQ(row_text(tab, 5), std::string(25, ' ') + "└────");
}

// The text area as a press and a drag see it after one frame of the View.
struct HitCase {
    const char* name;
    // A plain function pointer is enough, because none of the changes below captures anything.
    void (*change)(View&);
};

TEST_F(CellInterfaceTest, FramesThatShowNoPlainWritingMapNoPointer) {
    for (const HitCase c : {
             HitCase{"no text cursor", [](View& v) { v.cursor.reset(); }},
             HitCase{"beside lines",
                     [](View& v) { v.beside_rows = {ViewLine::of("x", RowKind::Text)}; }},
             HitCase{"menu column",
                     [](View& v) { v.menu_column = {ViewLine::of("x", RowKind::Text)}; }},
             HitCase{"printed page", [](View& v) { v.printed_page = 0; }},
             HitCase{"dimming card",
                     [](View& v) {
                         v.panel = ViewPanel{};
                         v.panel->lines = {ViewLine::of("card", RowKind::Block)};
                         // The card on its own is not what this case is about: together with this
                         // setting the body is dimmed, and dimmed writing must take no pointer.
                         v.reader_beside = 1;
                     }},
             HitCase{"card cursor",
                     [](View& v) {
                         v.panel = ViewPanel{};
                         v.panel->lines = {ViewLine::of("card", RowKind::Block)};
                         v.panel->cursor = CellPos{1, 0};
                     }},
             HitCase{"prompt", [](View& v) { v.status_cursor = 0; }},
         }) {
        View view = blank_view(10, 20);
        view.rows[0] = text_row("Some text");
        view.cursor = CellPos{3, 0};
        TuiState state(true);
        paint(state, view, 60, 12);
        // The unchanged View must map this cell first, or the two refusals below would prove
        // nothing.
        ASSERT_TRUE(cell_to_text_position(state, 25, 0, false)) << c.name;
        c.change(view);
        // The same state is painted again, so this frame has to clear the map that the earlier one
        // left in it.
        paint(state, view, 60, 12);
        EXPECT_FALSE(cell_to_text_position(state, 25, 0, false)) << c.name;
        // The last argument is true for a drag. A drag may normally run outside the text, but it
        // too needs a map.
        EXPECT_FALSE(cell_to_text_position(state, 25, 0, true)) << c.name;
    }
}

TEST_F(CellInterfaceTest, PressesOnTheRightHandPanelMissUntilItCloses) {
    View view = blank_view(10, 20);
    view.rows[0] = text_row("Some text");
    view.cursor = CellPos{3, 0};
    view.side_entries = {{"Ctrl+S", "Save"}};
    TuiState state(true);
    paint(state, view, 80, 12);
    // The panel fills columns 38 to 80; the writing shifts left: m0 30, widest 20, shift 14.
    using P = std::pair<std::int32_t, std::int32_t>;
    EXPECT_FALSE(cell_to_text_position(state, 50, 2, false));
    // The writing's left margin is 30 − 14 = 16, so column 20 is the text's column 4.
    EXPECT_EQ(cell_to_text_position(state, 20, 2, false), (P{4, 2}));
    // A drag keeps counting beyond the edge, 5 − 16 = −11, so that a selection can follow the
    // pointer out of the writing.
    EXPECT_EQ(cell_to_text_position(state, 5, 2, true), (P{-11, 2}));
    view.side_entries.clear();
    paint(state, view, 80, 12);
    // With the panel gone the margin is 30 again, and the same cell that missed before gives 50 −
    // 30 = 20.
    EXPECT_EQ(cell_to_text_position(state, 50, 2, false), (P{20, 2}));
}

TEST_F(CellInterfaceTest, OnlyAnAddedStackedPanelRestartsItsSlide) {
    View view = blank_view(8, 20);
    view.menu_column = {ViewLine::of("Menu", RowKind::Text)};
    view.menu_trail = {{ViewLine::of("One", RowKind::Text)}};
    TuiState state(false);
    state.slide_length_ms = 160;
    paint(state, view, 80, 10);
    // The start time is copied, because the next paint may overwrite it in the state.
    const std::optional<SteadyTime> first = state.slide_b;
    ASSERT_TRUE(first);
    advance_clock(50ms);
    // The clock has moved 50 ms, so a restarted slide must carry a later time than the first.
    view.menu_trail.push_back({ViewLine::of("Two", RowKind::Text)});
    paint(state, view, 80, 10);
    ASSERT_TRUE(state.slide_b);
    EXPECT_GT(*state.slide_b, *first);
    const SteadyTime second = *state.slide_b;
    advance_clock(50ms);
    view.menu_trail.pop_back();
    paint(state, view, 80, 10);
    // Closing a panel must not make the one beneath it slide in again, so the start time stays
    // while the count goes down.
    EXPECT_EQ(state.slide_b, second);
    EXPECT_EQ(state.stack_count, 1u);
}

TEST_F(CellInterfaceTest, TheCursorFollowsDisplayColumnsAndThePrompt) {
    View view = blank_view(4, 20);
    view.rows[1] = text_row("日本x");
    // The cursor's position counts characters, here two, and is turned into columns only when
    // drawn.
    view.cursor = CellPos{2, 1};
    TuiState state(true);
    const Terminal t = paint(state, view, 60, 6);
    // Margin 20; the two wide characters take four columns.
    EXPECT_EQ(t.cursor, (CellPosition{24, 1}));
    // The View still has its text cursor. The prompt takes precedence, at its own position 10 plus
    // the status line's indent of 1, on the last row.
    view.status_text = "Find: word";
    view.status_cursor = 10;
    const Terminal prompt = paint(state, view, 60, 6);
    EXPECT_EQ(prompt.cursor, (CellPosition{11, 5}));
}

TEST_F(CellInterfaceTest, TheStatusLineMarksStylesTheNewKindAndTheSelection) {
    View view = blank_view(2, 20);
    // The second item contains the same separator that stands between items, so the style names
    // have to be found as one string and not by splitting the line.
    view.status_items = {StatusItem::left("Chapter"), StatusItem::left("Bold  ·  Emphasis"),
                         StatusItem::left("Dialogue")};
    view.kind_flash = "Dialogue";
    view.kind_flash_phase = 2;
    view.rows[0] = text_row("He said");
    view.cursor = CellPos{7, 0};
    view.suggestion = " nothing";
    TuiState state(true);
    // This must repeat the item's text exactly, since it is how the painter recognises which part
    // of the line to mark.
    state.active_style_names = "Bold  ·  Emphasis";
    state.cursor_styles = {1, 1, 0};
    const Terminal t = paint(state, view, 60, 4);
    // "Chapter  ·  " is 12 characters: the style names stand at column 13, the kind at 35.
    EXPECT_EQ(at(t, 13, 3).fg, palette.italic);
    EXPECT_EQ(at(t, 13, 3).modifiers, modifier::bold | modifier::italic);
    // The style names are 17 characters and the separator 5, so the kind begins at 13 + 17 + 5 =
    // 35.
    EXPECT_EQ(at(t, 35, 3).symbol, "D");
    EXPECT_EQ(at(t, 35, 3).fg, palette.ink);
    EXPECT_EQ(at(t, 35, 3).modifiers, modifier::bold);
    EXPECT_EQ(at(t, 1, 3).fg, palette.faded);
    // Off the writing screen the style names are not marked.
    state.cursor_styles = {2, 0, 0};
    EXPECT_EQ(at(paint(state, view, 60, 4), 13, 3).fg, palette.faded);
    // The ghost text follows the cursor in faded ink; the cursor stays on the text.
    EXPECT_EQ(row_text(t, 0).substr(20, 15), "He said nothing");
    EXPECT_EQ(at(t, 28, 0).fg, palette.faded);
    EXPECT_EQ(t.cursor, (CellPosition{27, 0}));

    View prompt = blank_view(2, 20);
    prompt.status_text = "Find: needle";
    prompt.status_cursor = 12;
    // The range leaves out its end. "Find: " is 6 characters and the line is indented by 1, so
    // columns 7 to 12 are reversed, and 6 and 13 are checked as the neighbours on either side.
    prompt.status_selection = std::pair<std::size_t, std::size_t>{6, 12};
    const Terminal p = paint(state, prompt, 60, 4);
    EXPECT_EQ(at(p, 6, 3).modifiers & modifier::reversed, 0);
    EXPECT_NE(at(p, 7, 3).modifiers & modifier::reversed, 0);
    EXPECT_NE(at(p, 12, 3).modifiers & modifier::reversed, 0);
    EXPECT_EQ(at(p, 13, 3).modifiers & modifier::reversed, 0);
}

TEST_F(CellInterfaceTest, AChosenSnippetOnANarrowWindowTakesTheRightHalf) {
    View view = blank_view(10, 60);
    view.rows[0] = text_row("Writing");
    view.cursor = CellPos{0, 0};
    view.snippets = {"first snippet", "second snippet"};
    view.chosen_snippet = 1;
    view.snippets_hint = "Paste (↵)";
    TuiState state(true);
    const Terminal t = paint(state, view, 60, 12);
    // x0 = 60 − max(30, 24) = 30: a border one column left of it.
    EXPECT_EQ(at(t, 29, 0).symbol, "│");
    // Each snippet fills the full 30 columns of its half, so its background reads as a block: 14
    // characters and 16 spaces.
    EXPECT_EQ(columns_text(t, 1, 30, 30), " first snippet" + std::string(16, ' '));
    EXPECT_EQ(at(t, 31, 1).bg, CellColour::rgb(236, 224, 198));
    EXPECT_EQ(at(t, 31, 1).fg, palette.faded);
    // A row is left free after each snippet, which puts the second at row 3 and the hint at row 5.
    EXPECT_EQ(columns_text(t, 3, 30, 15), " second snippet");
    EXPECT_EQ(at(t, 31, 3).bg, CellColour::rgb(222, 205, 170));
    EXPECT_EQ(at(t, 31, 3).fg, palette.ink);
    EXPECT_EQ(columns_text(t, 5, 30, 10), " Paste (↵)");
    // The chooser's half takes no press.
    EXPECT_FALSE(cell_to_text_position(state, 40, 3, false));
    EXPECT_TRUE(cell_to_text_position(state, 10, 3, false));

    // Without colours the chosen one is reversed and bold.
    const Terminal plain = paint(state, view, 60, 12, std::nullopt);
    // Both snippets are reversed in this look, so reversing alone cannot show the choice, and bold
    // has to mark it.
    EXPECT_EQ(at(plain, 31, 3).modifiers, modifier::reversed | modifier::bold);
    EXPECT_EQ(at(plain, 31, 1).modifiers & modifier::reversed, modifier::reversed);
}

TEST_F(CellInterfaceTest, TheNoColourLookSetsNoColoursAndDimsWhatIsFaded) {
    View view = blank_view(2, 40);
    view.rows[0] = text_row("bold", SpanStyle::bolded());
    view.rows[1] = ViewLine::of("— page 2 —", RowKind::Break);
    view.status_text = "Status";
    TuiState state(true);
    const Terminal t = paint(state, view, 40, 4, std::nullopt);
    // Every cell is checked, the rule and the status line included, because a single colour set
    // anywhere would break the look.
    for (std::uint16_t y = 0; y < 4; ++y)
        for (std::uint16_t x = 0; x < 40; ++x) {
            EXPECT_EQ(at(t, x, y).fg, CellColour::reset());
            EXPECT_EQ(at(t, x, y).bg, CellColour::reset());
        }
    EXPECT_EQ(at(t, 0, 0).modifiers, modifier::bold);
    // Where faded ink would be used, dim stands in for it: on the page break here, and on the
    // status text and the rule below.
    EXPECT_EQ(at(t, 0, 1).modifiers, modifier::dim);
    EXPECT_EQ(at(t, 1, 3).modifiers, modifier::dim);
    EXPECT_EQ(at(t, 0, 2).modifiers, modifier::dim);
}

}  // namespace
}  // namespace qw
