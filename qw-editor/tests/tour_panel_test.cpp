// The tour's checklist panel and the overlays: the box by window width, its wrapping and key
// names, its special places, the accent and quick-paste choosers, the placement beside long
// rows and the folding while the cursor is under it.
#include "qw/view/tour_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app_fixture.hpp"
#include "qw/commands/tour.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using test::write_file;

// The destructor unsets QW_FLAGS and puts no earlier value back, so two of these must not overlap
// in one test.
struct Flags {
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

// The mode outlasts the object that sets it, so the destructor turns it off, whatever it was
// before. Key names in the expected rows depend on it.
struct DesktopMode {
    explicit DesktopMode(bool on) { set_desktop_mode(on); }
    ~DesktopMode() { set_desktop_mode(false); }
};

std::vector<std::string> lines_of(const std::optional<ViewPanel>& panel) {
    std::vector<std::string> out;
    if (panel)
        for (const ViewLine& line : panel->lines) out.push_back(line.text());
    return out;
}

std::vector<std::string> rows_of(const std::vector<ViewLine>& rows) {
    std::vector<std::string> out;
    for (const ViewLine& row : rows) out.push_back(row.text());
    return out;
}

// n counts characters, not bytes. The line character takes three bytes in UTF-8, so rows are
// measured with char_count and not with size().
std::string bar(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "─";
    return out;
}

// Takes the steps straight from the kind's own list, so neither settings nor QW_FLAGS play a part.
// by_id is dereferenced unchecked and relies on each listed id being in the table. Ids in done
// start out ticked.
Tour kind_tour(TourKind kind, const std::vector<std::string>& done = {}) {
    std::vector<TourStep> steps;
    for (std::string_view id : tour_items_for_kind(kind)) steps.push_back(*TourStep::by_id(id));
    return Tour::make(kind, std::move(steps), done);
}

class TourPanel : public test::PieceTest {
  protected:
    App novel(std::size_t columns) {
        App app(test::doc_of("", test::short_lines(3)), std::nullopt);
        app.chars_per_line = 60;
        app.window_columns = columns;
        app.tour = kind_tour(TourKind::Novel);
        return app;
    }
};

TEST_F(TourPanel, TheBoxByWindowWidth) {
    DesktopMode desktop(true);
    App app = novel(160);
    const std::vector<std::string> rows = lines_of(tour_checklist_view(app, false, 0));
    ASSERT_GE(rows.size(), 8u);
    // The text's left margin is (160 - 60) / 2 = 50 columns. By the sum that ends
    // LongRowsMakeTheBoxNarrower the box gets 160 - (50 + 65 + 1) - 5 + 4 = 43 columns: 41 of line
    // and two corners.
    EXPECT_EQ(rows[0], "┌" + bar(41) + "┐");
    EXPECT_EQ(rows[1], "│ Things to try as you write      0 of 11 │");
    EXPECT_EQ(rows[2], "│ [ ] A new chapter (Ctrl+Enter)          │");
    EXPECT_EQ(rows[3], "│     It starts where you are, numbered   │");
    EXPECT_EQ(rows[4], "│     to follow.                          │");
    EXPECT_EQ(rows[5], "│ [ ] Write a sentence or two             │");
    EXPECT_EQ(rows[rows.size() - 2], "│ Put it away (in the menu, under Help)   │");
    EXPECT_EQ(rows.back(), "└" + bar(41) + "┘");
    // Help is indented five spaces after the border and a wrapped item title four, so this prefix
    // counts help rows and no titles.
    EXPECT_EQ(
        std::ranges::count_if(rows, [](const std::string& r) { return r.starts_with("│     "); }),
        2)
        << "only the next step shows its help";
    for (const std::string& row : rows) EXPECT_EQ(char_count(row), 43u) << row;
    std::optional<ViewPanel> panel = tour_checklist_view(app, false, 0);
    EXPECT_EQ(panel->lines[1].spans[1].bold, 1) << "the title is bold";
    EXPECT_EQ(panel->lines[2].spans[1].bold, 0);

    // The same sum leaves 34 columns inside the box, against 39 before, and the panel folds. It
    // still exists then: lines is empty and the tag is in one_line. At 72 columns the margin is 6
    // and the 16 characters of the tag don't fit either.
    app.window_columns = 150;
    panel = tour_checklist_view(app, false, 0);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->lines.empty());
    ASSERT_TRUE(panel->one_line);
    EXPECT_EQ(panel->one_line->text(), " Tour · 0 of 11 ");

    app.window_columns = 72;
    EXPECT_FALSE(tour_checklist_view(app, false, 0));

    // The sum would allow 63 columns, but the inside stops growing at 48. The 4 is a border and a
    // space on either side.
    app.window_columns = 200;
    EXPECT_EQ(char_count(lines_of(tour_checklist_view(app, false, 0))[0]), 48u + 4);

    EXPECT_EQ(lines_of(tour_checklist_view(app, true, 0)),
              std::vector<std::string>{" Tour · 0 of 11 "})
        << "beside the list";
    app.help_beside = true;
    EXPECT_FALSE(tour_checklist_view(app, false, 0));
}

TEST_F(TourPanel, WrappingKeyNamesAndTheFinishedTour) {
    const Tour script = kind_tour(TourKind::Script);
    // 35 is the width inside the borders. The bracket must stay whole: 19 characters of box and
    // title, a space and 22 of bracket make 42, so the row breaks before it, although "(INT."
    // alone would fit.
    EXPECT_EQ(rows_of(tour_item_rows(35, script, *TourStep::by_id("heading"), false)),
              (std::vector<std::string>{"│ [ ] A scene heading                 │",
                                        "│    (INT. or EXT., then ↵)           │"}));
    // Spaces inside brackets become U+E000, a private-use character, so that wrapping can't break
    // there. The surplus closing bracket must not upset the depth: the spaces around "e)" stay
    // plain. The literal is split because "d" is a hex digit and would be read as part of the \x80
    // before it.
    EXPECT_EQ(protect_bracketed_spaces("a (b (c) d) e) f"),
              "a (b\xEE\x80\x80(c)\xEE\x80\x80"
              "d) e) f");
    {
        DesktopMode desktop(false);
        EXPECT_EQ(desktop_key_text("A new chapter (Ctrl+Enter), Ctrl+?"),
                  "A new chapter (Alt+N), Ctrl+?");
    }
    {
        DesktopMode desktop(true);
        EXPECT_EQ(desktop_key_text("Ctrl+Enter, Ctrl+?"), "Ctrl+Enter, Ctrl+H");
    }

    App app = novel(160);
    // Empty keys are passed over because they tick nothing. A step with two keys is ticked by the
    // first and unchanged by the second; the last step to be ticked sets finished_at.
    for (const TourStep& s : app.tour->items)
        for (std::string_view key : s.ticks)
            if (!key.empty()) app.tour->tick(key);
    ASSERT_TRUE(app.tour->finished_at);
    const std::vector<std::string> rows = lines_of(tour_checklist_view(app, false, 0));
    EXPECT_EQ(rows[1], "│ That's everything.             11 of 11 │");
    EXPECT_EQ(rows[2], "│ The tour is in the menu, under Help,    │");
    EXPECT_EQ(rows[3], "│ whenever you want it again.             │");

    // The step's text in the table says two snippets. The panel counts the scrapbook instead, so
    // the three entries added here must give "Three".
    app.tour = Tour::make(TourKind::Lesson, {*TourStep::by_id("paste")}, {});
    for (int i = 0; i < 3; ++i) {
        ScrapbookEntry e = ScrapbookEntry::make({Paragraph::make(ParagraphKind::Body, "words")},
                                                ScrapKind::Cut, "x", "");
        e.cut_depth = 0;
        app.scrapbook.entries.push_back(std::move(e));
    }
    const std::vector<std::string> lesson = lines_of(tour_checklist_view(app, false, 0));
    EXPECT_EQ(lesson[1], "│ Three snippets are waiting in the       │");
    EXPECT_EQ(lesson[2], "│ snippets bar                            │");
    EXPECT_EQ(tour_indicator(*app.tour).text(), " Tour · Paste from the snippets bar ");
}

TEST_F(TourPanel, OnThePageAndOnTheMainMenu) {
    DesktopMode desktop(true);
    App app = novel(160);
    app.screen = Screen::Page{0};
    // On a printed page the width follows page_free_columns, not the window: 30 free columns give
    // a box of 28. The list shows a step for this screen, while the count still covers the whole
    // tour of 11.
    app.page_free_columns = 30;
    EXPECT_EQ(
        lines_of(tour_checklist_view(app, false, 0)),
        (std::vector<std::string>{"┌" + bar(26) + "┐", "│ Tour             0 of 11 │",
                                  "│ [ ] Turn the pages (← →) │", "│     → the next page, ←   │",
                                  "│     the one before.      │", "│ Back (Esc)               │",
                                  "└" + bar(26) + "┘"}));

    app.screen = Screen::Menu{};
    app.menu = app.menu_entries();
    View menu = compose_view_with_overlays(app, 40);
    const std::vector<std::string> rows = lines_of(menu.panel);
    ASSERT_FALSE(rows.empty());
    const std::string all = [&] {
        std::string s;
        for (const std::string& r : rows) s += r + "\n";
        return s;
    }();
    EXPECT_NE(all.find("[ ] Back to the menu from your writing"), std::string::npos);
    EXPECT_NE(all.find("[ ] Back to your writing (Esc)"), std::string::npos);
    EXPECT_NE(all.find("│     A note to us: Ctrl+Shift+F"), std::string::npos);
    EXPECT_EQ(all.find("A new chapter"), std::string::npos);

    // The title is the one thing changed, so it is what tells the main menu from a submenu.
    app.menu->title = "Settings";
    EXPECT_FALSE(compose_view_with_overlays(app, 40).panel) << "in a submenu no panel";
}

TEST_F(TourPanel, TheAccentAndSnippetChoosers) {
    App app = novel(160);
    app.tour.reset();
    // The 1 is an index from zero, so the second accent is in brackets although the numbers shown
    // start at one.
    app.screen = Screen::Accents{1, U'e'};
    const View accents = app.view(20);
    EXPECT_EQ(accents.status_text,
              " 1 è  [2 é]  3 ê   4 ë   5 ē   6 ė   7 ę     the number, or ← → and Enter.  Keep e "
              "(Esc)");
    EXPECT_TRUE(accents.status_items.empty());
    EXPECT_TRUE(accents.status_right.empty());
    EXPECT_TRUE(app.screen.is<Screen::Accents>());

    std::string long_text;
    for (int i = 0; i < 60; ++i) long_text += "word" + std::to_string(i) + " ";
    ScrapbookEntry e = ScrapbookEntry::make({Paragraph::make(ParagraphKind::Body, long_text)},
                                            ScrapKind::Cut, "x", "");
    e.cut_depth = 0;
    app.scrapbook.entries.push_back(std::move(e));
    app.screen = Screen::QuickPaste{0};
    const View paste = app.view(20);
    ASSERT_EQ(paste.snippets.size(), 1u);
    const std::string& shown = paste.snippets[0];
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2);
    EXPECT_TRUE(shown.ends_with("…"));
    EXPECT_EQ(paste.chosen_snippet, 0u);
    EXPECT_EQ(paste.snippets_hint, "Paste (↵)  ·  Remove (Del)  ·  Cancel (Esc)");
}

TEST_F(TourPanel, LongRowsMakeTheBoxNarrower) {
    App app = novel(170);
    const std::size_t free = char_count(lines_of(tour_checklist_view(app, false, 0))[0]);
    View beside;
    beside.rows.assign(30, ViewLine::of("short", RowKind::Text));
    EXPECT_EQ(widest_trimmed_row(beside.rows), 5u);
    beside.rows.back() = ViewLine::of(std::string(70, 'x') + "   ", RowKind::Text);
    EXPECT_EQ(widest_trimmed_row(beside.rows), 70u);
    EXPECT_EQ(widest_trimmed_row({}), 0u);
    const std::size_t narrowed = char_count(lines_of(tour_checklist_view(app, false, 70))[0]);
    EXPECT_LT(narrowed, free);
    // The margin is (170 - 60) / 2 = 55. A widest row of 70 leaves a box of 43 columns; passing 0
    // reserves 65 for the text and leaves 48.
    EXPECT_EQ(narrowed, 170u - (55 + 70 + 1) - 5 + 4);
    EXPECT_EQ(free, 170u - (55 + 65 + 1) - 5 + 4);
}

TEST_F(TourPanel, TheCursorUnderTheBoxFoldsIt) {
    App app = novel(160);
    app.tour->tick("NewChapter");
    app.tour->tick("Sentence");
    ViewPanel panel = *tour_checklist_view(app, false, 0);
    const std::size_t n = panel.lines.size();
    const std::size_t height = 40;
    const std::size_t left = 160 - 43 - 1;  // the box's first column
    View view;
    view.rows.assign(height, ViewLine::of("", RowKind::Text));
    const std::size_t row = height - 2;
    // These calls depend on their order, because panel and app.tour carry the state from one to
    // the next. With the box at column 116, it folds with the cursor at 114, stays folded at 112
    // and opens again at 110, so small moves near the edge don't make it flicker. The 50 is the
    // text's left margin.
    const auto at = [&](std::size_t screen_column) {
        const std::size_t text_column = screen_column - 50;
        view.rows[row] = ViewLine::of(std::string(text_column, 'a'), RowKind::Text);
        view.cursor = CellPos{text_column, row};
        collapse_tour_panel(app, panel, view, height);
        return panel.one_line ? panel.one_line->text() : std::string();
    };
    EXPECT_EQ(at(left - 3), "");
    EXPECT_EQ(at(left - 2), " Tour · 2 of 11 ");
    EXPECT_TRUE(app.tour->placement);
    EXPECT_EQ(at(left - 4), " Tour · 2 of 11 ") << "it stays folded near the edge";
    EXPECT_EQ(at(left - 6), "");
    EXPECT_FALSE(app.tour->placement);
    EXPECT_EQ(n, panel.lines.size());

    // This row of 76 characters still runs under the box, but the cursor is now higher up. Text
    // alone doesn't fold the box.
    view.rows[row] = ViewLine::of(std::string(left - 40, 'a'), RowKind::Text);
    view.cursor = CellPos{left - 40, height - n - 5};
    collapse_tour_panel(app, panel, view, height);
    EXPECT_FALSE(panel.one_line) << "above the box";
}

TEST(MacKeys, TheViewsKeyTextsInMacForm) {
    View view;
    view.rows.push_back(ViewLine::of("Copy (Ctrl+C), Shift+Alt+↑", RowKind::Text));
    view.status_text = "Menu (Ctrl+Shift+M)";
    view.panel = ViewPanel{};
    view.panel->one_line = ViewLine::of("Alt+N", RowKind::Block);
    apply_mac_key_names(view);
    EXPECT_EQ(view.rows[0].text(), "Copy (⌘C), ⇧⌥↑");
    EXPECT_EQ(view.status_text, "Menu (⌘⇧M)");
    EXPECT_EQ(view.panel->one_line->text(), "⌥N");
}

TEST_F(TourPanel, TheTourStartsOnlyInTheWindowsOwnFrame) {
    Flags flags("tour");
    write_file(writing / "Novel.qw", "Once\n");
    App app = open(writing / "Novel.qw");
    app.window_columns = 160;
    // The writing is also built as the background of the chooser, and a tour that is due must not
    // start from there. The next frame, with the writing itself on screen, starts it and already
    // carries the panel.
    app.screen = Screen::Accents{0, U'e'};
    (void)app.view(20);
    EXPECT_FALSE(app.tour) << "not from the writing built behind the chooser";
    app.screen = Screen::Writing{};
    const View v = app.view(20);
    ASSERT_TRUE(app.tour);
    EXPECT_TRUE(v.panel);
}

}  // namespace
}  // namespace qw
