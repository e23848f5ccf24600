// The writing screen's rows: scrolling, the cells of a line, page breaks, the title-page line,
// the Reveal codes panel and the timed texts around the writing.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "qw/edit/kind_change.hpp"
#include "qw/edit/kind_names.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"
#include "qw/view/screens.hpp"
#include "qw/view/writing_view.hpp"
#include "usage_outbox.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using test::para;

struct Flags {
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

// Each test builds an App from paragraphs in memory and turns what it shows into UTF-8 strings, so
// that results can be compared with plain literals.
class WritingView : public test::PieceTest {
  protected:
    static App make(std::string_view preset, std::vector<Paragraph> paragraphs) {
        return App(test::doc_of(preset, std::move(paragraphs)), std::nullopt);
    }
    // A cell holds one code point, so dashes and curly quotes become several bytes here. Check
    // widths on the cells, not on this string.
    static std::string cells_text(const std::vector<RowCell>& cells) {
        std::string out;
        for (const RowCell& c : cells) append_utf8(out, c.ch);
        return out;
    }
    static std::vector<std::string> texts(const View& view) {
        std::vector<std::string> out;
        for (const ViewLine& row : view.rows) out.push_back(row.text());
        return out;
    }
    // A paragraph long enough to wrap over several lines.
    static std::string long_text(std::size_t words) {
        // long_text(3) gives "Quietly quietly quietly.", one sentence that can break at each
        // space.
        std::string s;
        for (std::size_t i = 0; i < words; ++i) s += i ? " quietly" : "Quietly";
        return s + ".";
    }
};

TEST_F(WritingView, ScrollToCursor) {
    App app = make("demy", test::short_lines(400));
    ASSERT_GT(app.rows.size(), 120u);
    // A case holds the screen height, the old top and the cursor's row, then the expected top and
    // the spare rows above the writing. A row shows at row + spare - top. On 40 rows, row 30 lands
    // at 30 + 4 - 8 = 26, and row 20 under a top of 20 moves to 20 + 4 - 14 = 10. Row 30 under a
    // top of 10 shows at 24, between those two, so nothing scrolls.
    struct Case {
        std::size_t n, top, row, new_top, spare;
    };
    for (const Case& c : {Case{9, 0, 5, 0, 0}, {9, 0, 9, 6, 0}, {40, 0, 30, 8, 4},
                          {40, 20, 20, 14, 4}, {40, 10, 30, 10, 4}, {12, 0, 0, 0, 1}}) {
        app.view_top = c.top;
        EXPECT_EQ(scroll_to_cursor(app, c.row, c.n), c.spare) << c.n << " " << c.row;
        EXPECT_EQ(app.view_top, c.new_top) << c.n << " " << c.top << " " << c.row;
    }
    app.view_top = 0;
    // A jump brings the cursor close to the top of the screen: 100 + 4 - 103 = 1. One scroll uses
    // the request up; left set, it would pull the next ordinary move to the top too.
    app.jump_to_cursor = true;
    scroll_to_cursor(app, 100, 40);
    EXPECT_EQ(app.view_top, 103u);
    EXPECT_FALSE(app.jump_to_cursor);

    // E-ink scrolls further at a time. Row 28 would show at 32 and is brought up to 28 + 4 - 19 =
    // 13, while row 20, showing at 24, causes no scroll.
    app.eink = true;
    for (const Case& c : {Case{40, 0, 20, 0, 4}, {40, 0, 28, 19, 4}}) {
        app.view_top = c.top;
        scroll_to_cursor(app, c.row, c.n);
        EXPECT_EQ(app.view_top, c.new_top) << "e-ink " << c.row;
    }
    app.eink = false;

    // Blank rows will do, as the limit depends on their number. The held top wins over the cursor,
    // which stays on row 0 above it. A held top past the end is cut back, 45 to 42 for 50 rows on
    // a 30-row screen, and the cut value is stored in pinned_top.
    app.rows.assign(50, LayoutRow{LayoutRow::Blank, 0, 0});
    for (const auto& [held, top] : {std::pair{40u, 40u}, {45u, 42u}}) {
        app.view_top = 0;
        app.pinned_top = held;
        scroll_to_cursor(app, 0, 30);
        EXPECT_EQ(app.view_top, top);
        EXPECT_EQ(app.pinned_top, top);
    }
}

TEST_F(WritingView, MatchesAndSelectionsAreHighlighted) {
    App app = make("demy", {para(K::Body, "The storm came in at night.")});
    // The view is built again at each call, so every check sees the fields set just before it.
    const auto lit = [&] {
        std::string out;
        for (const ViewLine& row : app.view(20).rows)
            for (const ViewSpan& span : row.spans)
                if (span.highlight) out += span.text;
        return out;
    };
    // The end offset is exclusive: 4 to 9 covers "storm". A last_match by itself lights nothing;
    // it takes a current_match.
    app.last_match = std::pair{Position{0, 4}, Position{0, 9}};
    EXPECT_EQ(lit(), "");
    app.current_match = std::pair{Position{0, 4}, Position{0, 9}};
    EXPECT_EQ(lit(), "storm");
    // The match is still set here, so this also shows that a selection replaces its highlight
    // instead of adding to it.
    app.anchor = Position{0, 0};
    app.cursor = Position{0, 3};
    EXPECT_EQ(lit(), "The");
}

TEST_F(WritingView, CellsOfALine) {
    // A scene break's paragraph is empty. Its asterisks come from the preset, spaced wider in the
    // novel than in the screenplay below.
    App demy = make("demy", {para(K::Body, "Before."), para(K::SceneBreak, ""), para(K::Body, "After.")});
    EXPECT_EQ(cells_text(row_cells(demy, 1, 0)), "*   *   *");
    App script = make("bbc-screenplay", {para(K::Action, "Before."), para(K::SceneBreak, ""),
                                         para(K::SceneHeading, "int. stra\u00DFe \u2013 day")});
    EXPECT_EQ(cells_text(row_cells(script, 1, 0)), "* * *");
    const auto heading = row_cells(script, 2, 0);
    EXPECT_EQ(cells_text(heading), "INT. STRASE \u2013 DAY");
    ASSERT_EQ(heading.size(), 17u);
    // Offsets count bytes of the paragraph, not cells. The ß starts at byte 9 and takes two bytes
    // in UTF-8, so the E in cell 10 has offset 11. As ß fills one cell, 17 characters stay 17
    // cells.
    EXPECT_EQ(heading[9].offset, 9u);
    EXPECT_EQ(heading[10].offset, 11u);

    // A resumed speaker keeps the space before the continuation mark, as the page prints it.
    App resumed = make("bbc-screenplay",
                       {para(K::Character, "MARGARET"), para(K::Dialogue, "Tea?"),
                        para(K::Action, "She pours."), para(K::Character, "MARGARET")});
    EXPECT_EQ(cells_text(row_cells(resumed, 3, 0)), "MARGARET (CONT\u2019D)");

    App article = make("article", {para(K::Headline, "News"), para(K::Body, "The last words.")});
    // The closing line is where an end mark would stand, so that is the line searched for the
    // black square, U+25A0.
    const std::size_t last = article.layout->paragraphs.back()->lines.size() - 1;
    EXPECT_EQ(cells_text(row_cells(article, 1, last)).find("\u25A0"), std::string::npos);

    // A click past the end of a wrapped line stays on that line.
    App wrapped = make("demy", {para(K::Body, long_text(40))});
    const auto& lines = wrapped.layout->paragraphs[0]->lines;
    ASSERT_GE(lines.size(), 2u);
    // Column 1000 is past any line here. On a wrapped line the answer must stay below the next
    // line's start, since that offset already belongs to the next line; on the last line it is the
    // paragraph's length.
    const std::size_t past = paragraph_offset_at(wrapped, 0, 0, 1000);
    EXPECT_LT(past, lines[1].start);
    EXPECT_GT(past, lines[0].start);
    EXPECT_EQ(paragraph_offset_at(wrapped, 0, lines.size() - 1, 1000), wrapped.paragraph_len(0));
    EXPECT_EQ(paragraph_offset_at(wrapped, 0, 1, 0), lines[1].start);
}

TEST_F(WritingView, IndentsOfPoemsAndDropCapitals) {
    App poems = make("poetry", {para(K::Chapter, "A Poem"), para(K::Body, "a short line"),
                                para(K::VerseRight, "a line set to the right of the page")});
    // Ten characters leave no room to push this verse to the right, so the indent has to stop at 0
    // and not go below it.
    poems.chars_per_line = 10;
    EXPECT_EQ(row_layout(poems, 2, 0).indent, 0u);

    App demy = make("demy", {para(K::Chapter, "One"), para(K::Body, long_text(60))});
    const LaidParagraph& laid = *demy.layout->paragraphs[1];
    // A run placed below the line's own baseline, with y above 0, is how the layout shows a
    // dropped capital. Without one the indents below would prove nothing.
    const bool dropped = std::any_of(laid.lines[0].runs.begin(), laid.lines[0].runs.end(),
                                     [](const GlyphRun& r) { return r.y > 0; });
    ASSERT_TRUE(dropped) << "demy sets a drop capital after a chapter heading";
    EXPECT_EQ(row_layout(demy, 1, 0).indent, 1u);
    EXPECT_EQ(row_layout(demy, 1, 1).indent, 0u);
    EXPECT_EQ(row_layout(demy, 1, 2).indent, 0u);

    std::vector<RowCell> row;
    // The two trailing spaces don't count towards the width. "a b c" is 5 cells and must fill 8,
    // so 3 spaces are shared between 2 gaps: 2 go to the first and 1 to the second. With the
    // trailing pair kept, the row has 10 cells.
    for (char32_t c : std::u32string(U"a b c  ")) row.push_back({std::nullopt, c, {}});
    spread_row(row, 8);
    EXPECT_EQ(row.size(), 10u);
    std::string spread;
    for (const RowCell& c : row) append_utf8(spread, c.ch);
    EXPECT_EQ(spread, "a   b  c  ");
}

TEST_F(WritingView, TheDropCapitalLinesReportTheServicesVariantOnce) {
    App demy = make("demy", {para(K::Chapter, "One"), para(K::Body, long_text(60))});
    demy.version = "2.0";
    test::write_file(data / "flags", "dropcap-lines:spread");
    const test::ReleasedCopy usage(data);
    // Flags already read are remembered, so they must be forgotten after the file is written, or
    // its variant would go unseen. The two layouts that follow ask for the same flag and may
    // report it once between them.
    forget_flags_for_tests();
    (void)row_layout(demy, 1, 0);
    (void)row_layout(demy, 1, 1);
    std::vector<nlohmann::json> called = usage.named("$feature_flag_called");
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0]["properties"]["$feature_flag"], "dropcap-lines");
    EXPECT_EQ(called[0]["properties"]["$feature_flag_response"], "spread");
    EXPECT_EQ(called[0]["properties"]["version"], "2.0");

    // A variant "QW_FLAGS" forces is not the service's answer.
    forget_flags_for_tests();
    ::setenv("QW_FLAGS", "dropcap-lines:spread", 1);
    (void)row_layout(demy, 1, 0);
    ::unsetenv("QW_FLAGS");
    // The count stays at 1 although the flags were forgotten again, which would have let a second
    // report through.
    EXPECT_EQ(usage.named("$feature_flag_called").size(), 1u);
    // The forced variant must not stay remembered for the tests that run after this one.
    forget_flags_for_tests();
}

TEST_F(WritingView, PageBreaksAndContinuations) {
    // The action lines fill most of the first page, so the long speech has to run over its end and
    // be split.
    std::vector<Paragraph> ps{para(K::SceneHeading, "INT. HALL - NIGHT")};
    for (int i = 0; i < 24; ++i) ps.push_back(para(K::Action, "He waits by the door."));
    ps.push_back(para(K::Character, "ANNA"));
    ps.push_back(para(K::Dialogue, long_text(150)));
    App app = make("bbc-screenplay", ps);
    ASSERT_EQ(app.chars_per_line, 57u);
    const View view = app.view(app.rows.size() + 10);
    const auto rows = texts(view);
    // The page number sits in the middle of the full width: 27 + 3 + 27 = 57. The dash is several
    // bytes long, so it is appended in a loop, as std::string(27, c) repeats a single char.
    std::string expected;
    for (int i = 0; i < 27; ++i) expected += "─";
    expected += " 1 ";
    for (int i = 0; i < 27; ++i) expected += "─";
    EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(21, ' ') + "(MORE)"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(21, ' ') + "ANNA (CONT\u2019D)"),
              rows.end());
    // Every Line row shown maps back to its writing row, and nothing else does.
    ASSERT_EQ(app.visible_rows.size(), view.rows.size());
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        const auto& mapped = app.visible_rows[i];
        if (mapped) {
            EXPECT_EQ(app.rows[*mapped].kind, LayoutRow::LaidLine);
            // Four spare rows stand above the writing, hence the 4. The difference stays the same
            // across the page break, so the break, (MORE) and continuation rows have entries of
            // their own in app.rows.
            EXPECT_EQ(*mapped + 4, i + app.view_top);
        }
    }
    // The loop above would not notice a line left unmapped; comparing the totals does.
    const auto mapped = std::count_if(app.visible_rows.begin(), app.visible_rows.end(),
                                      [](const auto& r) { return r.has_value(); });
    const auto lines = std::count_if(app.rows.begin(), app.rows.end(), [](const LayoutRow& r) {
        return r.kind == LayoutRow::LaidLine;
    });
    EXPECT_EQ(mapped, lines);
}

TEST_F(WritingView, TitlePageLine) {
    App app = make("demy", {para(K::Body, "It began.")});
    app.doc.metadata["title"] = "Night Train";
    app.doc.metadata["author"] = "Ada Quill";
    const std::string text = "Title page: Night Train \u2014 Ada Quill";
    // Centring counts characters, because the dash between title and author is one cell but three
    // bytes.
    const std::string line = std::string((app.chars_per_line - char_count(text)) / 2, ' ') + text;
    EXPECT_EQ(title_page_line(app), line);
    const View view = app.view(40);
    EXPECT_EQ(view.rows[0].text(), line);
    EXPECT_EQ(view.rows[0].kind, RowKind::Break);
    // An author of spaces counts as none, so the dash goes as well.
    app.doc.metadata["author"] = "  ";
    EXPECT_EQ(trim_white_space(*title_page_line(app)), "Title page: Night Train");
    // Fewer than two spare rows leave it out.
    EXPECT_NE(app.view(9).rows[0].kind, RowKind::Break);

    // These presets have no title-page line, even with a title in the metadata.
    App letter = make("letter", {para(K::Body, "Dear you")});
    letter.doc.metadata["title"] = "A letter";
    EXPECT_FALSE(title_page_line(letter));
    App article = make("article", {para(K::Headline, "News")});
    article.doc.metadata["title"] = "News";
    EXPECT_FALSE(title_page_line(article));
}

TEST_F(WritingView, TitlePageEditedInPlace) {
    App app = make("demy", {para(K::Body, "It began.")});
    app.doc.metadata["title"] = "Night";
    app.doc.metadata["author"] = "Ada";
    app.title_page_on_prompt_line = true;
    Field field = Field::with_text("Night");
    field.anchor.reset();
    field.cursor = 2;
    app.screen = Screen::Field{field, FieldKind::MetaTitle, 0};
    // The line being edited is at the very top, so building the view must scroll back to 0 from
    // here, or the field would be off the screen.
    app.view_top = 7;
    const View view = app.view(30);
    EXPECT_EQ(app.view_top, 0u);
    const std::string shown = "Title page: Night \u2014 Ada";
    // One cell more is reserved than for the plain line, so the padding can differ by one while
    // the title is edited.
    const std::size_t pad = (app.chars_per_line - char_count(shown) - 1) / 2;
    EXPECT_EQ(view.rows[0].text(), std::string(pad, ' ') + shown);
    EXPECT_EQ(view.rows[0].kind, RowKind::Text);
    // "Title page: " is 12 characters, and the field's cursor stands 2 into "Night". The row is
    // not part of the writing, so it maps to nothing.
    EXPECT_EQ(view.cursor, (CellPos{pad + 12 + 2, 0}));
    EXPECT_FALSE(app.visible_rows[0]);
}

TEST_F(WritingView, RevealCodes) {
    // The panel's rows: those after the text rows.
    const auto codes = [](App& app) {
        // Of 10 rows, 3 stay for the writing; the panel's heading and codes take the other 7.
        app.reveal_codes = true;
        const View view = app.view(10);
        std::string out;
        for (std::size_t i = 3; i < view.rows.size(); ++i) out += view.rows[i].text() + "\n";
        return out;
    };
    Paragraph italic = para(K::Body, "A ");
    // The run's text says "bold", but the flag set is the one for italics. The preset picks the
    // code's name: EMPH in the screenplay, ITALC in the novel, with capitals opening and small
    // letters closing.
    italic.runs.push_back(qw::Run{"bold", false, true, false});
    italic.runs.push_back(qw::Run{" end", false, false, false});
    App script = make("bbc-screenplay", {italic});
    App novel = make("demy", {italic});
    EXPECT_NE(codes(script).find("[EMPH]bold[emph]"), std::string::npos);
    EXPECT_NE(codes(novel).find("[ITALC]bold[italc]"), std::string::npos);

    App chapter = make("demy", {para(K::Chapter, "One")});
    chapter.reveal_codes = true;
    const View view = chapter.view(10);
    ASSERT_EQ(view.rows.size(), 10u);
    EXPECT_EQ(view.rows[3].kind, RowKind::Break);
    std::string heading = "── Reveal codes (F11 to hide) ";
    while (char_count(heading) < std::max<std::size_t>(chapter.chars_per_line, 40)) heading += "─";
    EXPECT_EQ(view.rows[3].text(), heading);
    EXPECT_TRUE(view.rows[4].text().starts_with("[Chapter]One"));

    // At the paragraph's end the line-end code is the cursor's.
    chapter.cursor = Position{0, 3};
    const View end = chapter.view(10);
    bool hrt_lit = false;
    // Offset 3 is just after "One", where there is no character to light.
    for (const ViewSpan& span : end.rows[4].spans) hrt_lit |= span.highlight && span.text == "[HRt]";
    EXPECT_TRUE(hrt_lit);

    App wrapped = make("demy", {para(K::Body, long_text(40))});
    wrapped.reveal_codes = true;
    std::string all;
    for (const ViewLine& row : wrapped.view(20).rows) all += row.text();
    EXPECT_NE(all.find("[SRt]"), std::string::npos);

    // The writing keeps at least 3 rows, or the whole screen if that is smaller: a height of 2
    // gives 2, and 4 gives 3 with one row left for the panel. The test for h > 7 stops the
    // unsigned subtraction from wrapping round.
    for (std::size_t h : {1u, 2u, 3u, 4u, 10u}) {
        App small = make("demy", {para(K::Body, long_text(40))});
        small.reveal_codes = true;
        EXPECT_EQ(small.view(h).rows.size(), h) << h;
        EXPECT_EQ(small.visible_rows.size(), std::min<std::size_t>(std::max<std::size_t>(h > 7 ? h - 7 : 0, 3), h));
    }
}

TEST_F(WritingView, TimedTexts) {
    App app = make("demy", {para(K::Body, "Words."), para(K::Body, "More.")});
    // The clock moves only through advance, so the limit can be checked closely: the text is there
    // at 1900 ms and gone at 2000.
    app.snippets_hint_at = now();
    advance(std::chrono::milliseconds(1900));
    EXPECT_EQ(app.view(20).snippets_hint, "No snippets waiting");
    advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(app.view(20).snippets_hint);

    ScrapbookEntry cut = ScrapbookEntry::make({para(K::Body, "a kept cut")}, ScrapKind::Cut, "x.qw", "");
    cut.cut_depth = 1;
    app.scrapbook.entries.push_back(cut);
    // With slips off, the hint gives the number waiting and the key that shows them. With slips
    // on, the snippets are listed and the hint tells how to paste one.
    app.settings.slips = false;
    View hidden = app.view(20);
    EXPECT_EQ(hidden.snippets_hint, "1 snippet  \u00B7  Show (Ctrl+J)");
    EXPECT_TRUE(hidden.snippets.empty());
    app.settings.slips = true;
    View shown = app.view(20);
    EXPECT_EQ(shown.snippets_hint, "Paste one from here (Ctrl+Shift+V)");
    EXPECT_EQ(shown.snippets, std::vector<std::string>{"a kept cut"});
    app.scrapbook.entries.push_back(cut);
    app.settings.slips = false;
    EXPECT_EQ(app.view(20).snippets_hint, "2 snippets  \u00B7  Show (Ctrl+J)");

    // The flash is read at 300, 500 and 900 ms after the change: phase 2, then 1, then gone with
    // phase 0.
    cycle_kind(app, false);
    ASSERT_TRUE(app.kind_flash);
    advance(std::chrono::milliseconds(300));
    View flash = app.view(20);
    EXPECT_EQ(flash.kind_flash,
              std::string(kind_display_name(app, app.doc.paragraphs[0].kind)));
    EXPECT_EQ(flash.kind_flash_phase, 2);
    advance(std::chrono::milliseconds(200));
    EXPECT_EQ(app.view(20).kind_flash_phase, 1);
    // The flash belongs to the paragraph whose kind changed, so it is hidden while the cursor is
    // in another, even before its time is up.
    app.cursor = Position{1, 0};
    EXPECT_FALSE(app.view(20).kind_flash);
    app.cursor = Position{0, 0};
    advance(std::chrono::milliseconds(400));
    EXPECT_FALSE(app.view(20).kind_flash);
    EXPECT_EQ(app.view(20).kind_flash_phase, 0);
}

}  // namespace
}  // namespace qw
