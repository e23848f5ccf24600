/*
 * Checks how an App turns its typeset layout into rows and pages, and what it works out from a
 * piece: page arrows, room for a signature, marbling seed, word counts and the styles at the
 * cursor. The tests build an App from a small document and compare its rows with the layout:
 * line_rows leads from a paragraph and line to a row, and a laid row leads back to a page and a
 * line on it. For spacing the typesetter would not give, a test copies the pages, changes them,
 * puts them back and calls build_rows. The page arrow test swaps the process's monotonic clock and
 * has to restore it.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app_fixture.hpp"
#include "qw/edit/clock.hpp"
#include "qw/fnv1a.hpp"
#include "qw/storage/text.hpp"
#include "qw/unicode.hpp"

namespace qw {
namespace {

using test::doc_of;
using test::para;
using test::short_lines;

class AppPages : public test::TestHome {
  protected:
    // The distance between body lines is the unit the tests use to place lines and to measure gaps
    // and the signature's room.
    static Length body_spacing(const App& app) {
        return line_spacing(app.preset().style(ParagraphKind::Body));
    }
    static std::size_t count_kind(const App& app, std::uint32_t kind) {
        return static_cast<std::size_t>(
            std::ranges::count_if(app.rows, [&](const LayoutRow& r) { return r.kind == kind; }));
    }
    // A copy of the App's pages, for the caller to change and put back with `put_pages`.
    static std::vector<Page> copy_pages(const App& app) {
        return {app.layout->pages->begin(), app.layout->pages->end()};
    }
    // A copy of the App's layout with these pages.
    static void put_pages(App& app, std::vector<Page> pages) {
        // The rows still describe the old pages after this, so a caller runs build_rows before
        // reading them.
        auto layout = std::make_shared<PageLayout>(*app.layout);
        layout->pages = std::make_shared<const PageList>(std::move(pages));
        app.layout = std::move(layout);
    }
};

TEST_F(AppPages, LinesSpacedAsBodyTextGiveOneRowEach) {
    App app(doc_of("a4-manuscript", short_lines(3)), std::nullopt);
    ASSERT_EQ(app.layout->pages->size(), 1u);
    EXPECT_EQ(app.rows.size(), 3u);
    EXPECT_EQ(count_kind(app, LayoutRow::LaidLine), 3u);
    // Short paragraphs take one line each and no blank rows come between them, so paragraph p is
    // on row p.
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(app.line_rows[p][0], p);
}

// Blank rows stand for a gap in the page, but a large gap is cut down to four of them.
TEST_F(AppPages, AGapOfTenLinesGivesFourBlankRows) {
    App app(doc_of("a4-manuscript", short_lines(3)), std::nullopt);
    std::vector<Page> pages = copy_pages(app);
    const Length spacing = body_spacing(app);
    // Ten spacings leave room for nine lines between the two, far more than the four blank rows
    // that come out.
    pages[0].lines[1].y = pages[0].lines[0].y + 10 * spacing;
    pages[0].lines[2].y = pages[0].lines[1].y + spacing + spacing / 2 + 1;
    put_pages(app, std::move(pages));
    app.build_rows();
    const std::vector<std::uint32_t> want{0, 1, 1, 1, 1, 0, 1, 0};
    std::vector<std::uint32_t> kinds;
    for (const LayoutRow& r : app.rows) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, want);
    EXPECT_EQ(app.line_rows[1][0], 5u);
    EXPECT_EQ(app.row_of_position(2, 0), 7u);
}

TEST_F(AppPages, ContinuationMarksShowAsRowsAndOrnamentsDoNot) {
    App app(doc_of("a4-manuscript", short_lines(2)), std::nullopt);
    std::vector<Page> pages = copy_pages(app);
    MarkLine more;
    more.line = app.layout->paragraphs[0]->lines[0];
    more.before_line = 1;
    more.y = pages[0].lines[0].y;
    MarkLine ornament = more;
    // A mark with a decoration gets no row, but it keeps its place in the list.
    ornament.decoration = 1;
    MarkLine foot = more;
    // Equal to the number of lines on the page, which puts the mark after the last of them.
    foot.before_line = 2;
    pages[0].marks = {more, ornament, foot};
    put_pages(app, std::move(pages));
    app.build_rows();
    ASSERT_EQ(app.rows.size(), 4u);
    EXPECT_EQ(app.rows[1], (LayoutRow{LayoutRow::Mark, 0, 0}));
    // The last number is the index in marks. It is 2 and not 1 because the skipped ornament still
    // counts.
    EXPECT_EQ(app.rows[3], (LayoutRow{LayoutRow::Mark, 0, 2}));
}

// The same letter gives different rows by how the App was made: the constructor is for writing,
// from_doc for reading.
TEST_F(AppPages, TheSignaturePictureTakesTheRowsUnderAClosing) {
    std::vector<Paragraph> ps{para(ParagraphKind::Body, "Dear friend, a short letter."),
                              para(ParagraphKind::Closing, "Yours,"),
                              para(ParagraphKind::Signature, "A. Writer")};
    // Counts the blank rows directly above the last paragraph, walking up until another kind of
    // row or the top is met.
    auto blanks_before_signature = [](const App& app) {
        std::size_t n = 0;
        for (std::size_t r = app.line_rows[app.doc.paragraphs.size() - 1][0];
             r > 0 && app.rows[r - 1].kind == LayoutRow::Blank; --r)
            ++n;
        return n;
    };
    App writing(doc_of("letter", ps), std::nullopt);
    EXPECT_EQ(blanks_before_signature(writing), 0u);
    // A letter being read shows the room left to sign.
    App shown = App::from_doc(doc_of("letter", ps));
    EXPECT_GT(blanks_before_signature(shown), 0u);
    // Without a closing above it the signature keeps its room.
    App unsigned_letter(doc_of("letter", {ps[0], ps[2]}), std::nullopt);
    EXPECT_GT(blanks_before_signature(unsigned_letter), 0u);
}

TEST_F(AppPages, TwoPagesHaveOnePageBreakRowCarryingTheFirstPagesNumber) {
    // Depends on 40 short paragraphs running just past one page; a change to the preset's page or
    // spacing can call for another count.
    App app(doc_of("a4-manuscript", short_lines(40)), std::nullopt);
    ASSERT_EQ(app.layout->pages->size(), 2u) << "the fixture should fill just over one page";
    EXPECT_EQ(count_kind(app, LayoutRow::PageBreak), 1u);
    auto it = std::ranges::find(app.rows, std::uint32_t{LayoutRow::PageBreak}, &LayoutRow::kind);
    // This is the page's number, counted from 1. In a laid row the same field is an index from 0,
    // as its use below shows.
    EXPECT_EQ(it->page, 1u);
    // Each row's line is where the row says.
    for (std::size_t p = 0; p < app.doc.paragraphs.size(); ++p) {
        const LayoutRow& row = app.rows[app.line_rows[p][0]];
        const PlacedLine& placed = (*app.layout->pages)[row.page].lines[row.index];
        EXPECT_EQ(placed.paragraph, p);
    }
}

TEST_F(AppPages, RowOfPositionFindsTheLineHoldingTheOffset) {
    std::string text;
    // Sixty words in one paragraph wrap over several lines, so offsets inside a paragraph can be
    // told apart by row.
    for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
    App app(doc_of("a4-manuscript", {para(ParagraphKind::Body, text)}), std::nullopt);
    const std::vector<Line>& lines = app.layout->paragraphs[0]->lines;
    ASSERT_GE(lines.size(), 3u);
    const std::size_t middle_of_third = (lines[2].start + lines[2].end) / 2;
    EXPECT_EQ(app.row_of_position(0, middle_of_third), app.line_rows[0][2]);
    // An offset where a line starts belongs to that line and not to the one before it.
    EXPECT_EQ(app.row_of_position(0, lines[2].start), app.line_rows[0][2]);
    EXPECT_EQ(app.row_of_position(0, 0), app.line_rows[0][0]);
    // The end of the text lies past the last character and still belongs to the last line.
    EXPECT_EQ(app.row_of_position(0, text.size()), app.line_rows[0][lines.size() - 1]);

    app.cursor = {0, 0};
    EXPECT_TRUE(app.cursor_on_first_row());
    app.cursor = {0, middle_of_third};
    EXPECT_FALSE(app.cursor_on_first_row());
}

TEST_F(AppPages, PageIndexesRunThroughTheFrontPagesThenTheLayout) {
    Document doc = doc_of("a4-manuscript", short_lines(40));
    doc.metadata["title"] = "A Title";
    App app(std::move(doc), std::nullopt);
    const std::size_t front = app.front_matter_page_count();
    ASSERT_EQ(front, 1u);
    // One front page for the title and two laid-out pages make three, so index 0 is the front page
    // and index 1 the first page of the layout.
    EXPECT_EQ(app.page_count(), 3u);
    EXPECT_FALSE(app.page_at(0)->extras.empty());
    EXPECT_EQ(app.page_at(1).get(), &(*app.layout->pages)[0]);  // shared, not copied
    // An index past the end gives an empty page numbered 0 and not a null pointer, so it can be
    // read without a check.
    const std::shared_ptr<const Page> past = app.page_at(app.page_count());
    EXPECT_TRUE(past->lines.empty() && past->extras.empty() && past->marks.empty());
    EXPECT_EQ(past->number, 0u);

    // The front pages are worked out once per key.
    const auto* cached = &app.front_matter_cache->pages;
    app.front_matter();
    EXPECT_EQ(&app.front_matter_cache->pages, cached);
    // The title is part of the key, so the next request works the front pages out again without
    // being told of the change.
    app.doc.metadata["title"] = "Another";
    EXPECT_EQ(app.front_matter_page_count(), 1u);
    EXPECT_EQ(app.front_matter_cache->title, "Another");

    // The pair is the page's index and the number of pages. Without an App it is 0 of 1, and away
    // from the page screen the index is 0 while the count stays true.
    EXPECT_EQ(App::page_position(nullptr), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(App::page_position(&app), (std::pair<std::size_t, std::size_t>{0, 3}));
    app.screen = Screen::Page{2};
    EXPECT_EQ(App::page_position(&app), (std::pair<std::size_t, std::size_t>{2, 3}));
    // The screen is still Page{2}, but a locked App gives index 0, so the place in the piece does
    // not show.
    app.lock_state.stage = LockState::Stage::Locked;
    EXPECT_EQ(App::page_position(&app).first, 0u);
}

// The editor's clock, moved by hand.
std::chrono::steady_clock::time_point arrow_now =
    std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

TEST_F(AppPages, PageArrowsWaitAMomentThenShowWhetherAPageFollowsOnTheirOwnClock) {
    using namespace std::chrono_literals;
    // The clock is shared by the whole process; the old one is kept so that it can be put back at
    // the end.
    const MonotonicClock system = set_monotonic_clock([] { return arrow_now; });
    App app(doc_of("a4-manuscript", short_lines(40)), std::nullopt);
    EXPECT_EQ(app.page_arrow_state(), App::PageArrows{});  // not on the page view
    app.screen = Screen::Page{0};
    // Within a second of showing; the clock runs from the showing while no page key was noted.
    EXPECT_EQ(app.page_arrow_state(), (App::PageArrows{2, 0.0f}));
    arrow_now += 500ms;
    EXPECT_EQ(app.page_arrow_state(), (App::PageArrows{2, 0.5f}));
    // 0.5 + 1.5 = 2 seconds, past the first second, and the state now tells that another page
    // follows.
    arrow_now += 1500ms;
    EXPECT_EQ(app.page_arrow_state(), (App::PageArrows{1, 2.0f}));
    // The second of two pages, so no page follows.
    app.screen = Screen::Page{1};
    EXPECT_EQ(app.page_arrow_state().state, 0);

    // A page key: the clock starts a second after it, and a later stuck key restarts it.
    app.page_key_at = arrow_now;
    arrow_now += 250ms;
    // A quarter of a second after the key, less the second of waiting: 0.25 - 1 = -0.75.
    EXPECT_EQ(app.page_arrow_state(), (App::PageArrows{0, -0.75f}));
    app.stuck_key_at = arrow_now;
    arrow_now += 3s;
    // Counted from the stuck key itself with no second taken off, which is why this is 3.0 and not
    // 3.25 - 1.
    EXPECT_EQ(app.page_arrow_state(), (App::PageArrows{0, 3.0f}));
    app.stuck_key_at = *app.page_key_at - 1s;  // an earlier stuck key counts no more
    // The page key counts again: 3.25 seconds since it, less the one second of waiting.
    EXPECT_FLOAT_EQ(app.page_arrow_state().seconds, 2.25f);

    app.page_view_mode = 0;
    app.screen = Screen::Page{0};
    EXPECT_EQ(app.page_arrow_state().state, 0);
    app.lock_state.stage = LockState::Stage::Locked;
    EXPECT_EQ(app.page_arrow_state(), App::PageArrows{});

    App one(doc_of("a4-manuscript", short_lines(1)), std::nullopt);
    one.screen = Screen::Page{0};
    one.page_shown_at = arrow_now - 2s;
    // A piece of a single page stays at 2 even after two seconds, where the longer piece had moved
    // on to 1.
    EXPECT_EQ(one.page_arrow_state(), (App::PageArrows{2, 2.0f}));
    // The checks above all let the test go on after a failure, so a failed one does not leave the
    // moved clock in place.
    set_monotonic_clock(system);
}

// The chosen mode shows only when three things hold: the page screen is up, a spread was drawn and
// the piece is two-sided. Otherwise the answer is 2, whatever was chosen.
TEST_F(AppPages, TheShownPageViewModeNeedsASpreadOfATwoSidedPieceOnThePageScreen) {
    App two(doc_of("demy", short_lines(40)), std::nullopt);
    ASSERT_TRUE(two.layout->two_sided);
    two.page_view_mode = 1;
    EXPECT_EQ(two.shown_page_view_mode(), 2);  // not on the Page screen
    two.screen = Screen::Page{0};
    EXPECT_EQ(two.shown_page_view_mode(), 2);  // no spread drawn
    two.pages_side_by_side = true;
    EXPECT_EQ(two.shown_page_view_mode(), 1);
    two.page_view_mode = 2;
    EXPECT_EQ(two.shown_page_view_mode(), 2);

    App one(doc_of("a4-manuscript", short_lines(40)), std::nullopt);
    ASSERT_FALSE(one.layout->two_sided);
    one.screen = Screen::Page{0};
    one.page_view_mode = 0;
    one.pages_side_by_side = true;
    EXPECT_EQ(one.shown_page_view_mode(), 2);
}

// The constructor starts a piece at phase 2, while from_doc starts a letter at 0.
TEST_F(AppPages, OnlyALettersAppWaitsForItsArrival) {
    EXPECT_EQ(App(doc_of("a4-manuscript", short_lines(2)), std::nullopt).arrival_phase, 2);
    Document letter = doc_of("letter", {para(ParagraphKind::Body, "Dear Corran,")});
    EXPECT_EQ(App::from_doc(std::move(letter)).arrival_phase, 0);
}

// The seed is the hexadecimal number in the metadata. When that can't be read, it is a hash of the
// title and path, which is then written to the metadata.
TEST_F(AppPages, MarblingSeedOfTwoSidedPieces) {
    Document doc = doc_of("demy", short_lines(2));
    doc.metadata["marbling"] = "+1f";
    App hex(std::move(doc), std::nullopt);
    // Hexadecimal 1f is 16 + 15 = 31. A leading plus is accepted, and text that could be read is
    // not rewritten.
    EXPECT_EQ(hex.marbling_seed(), 31u);
    EXPECT_EQ(hex.doc.metadata.at("marbling"), "+1f");

    Document named = doc_of("demy", short_lines(2));
    named.metadata["marbling"] = "zz";
    named.metadata["title"] = "Cover";
    const std::filesystem::path where = writing / "cover.qw";
    App hashed(std::move(named), where);
    Fnv1a h;
    // The hash is taken over the title, a newline and the path, so the same title in another place
    // gives another seed.
    h.bytes(fmt::format("Cover\n{}", path_text(where)));
    EXPECT_EQ(hashed.marbling_seed(), h.value());
    EXPECT_EQ(hashed.doc.metadata.at("marbling"), fmt::format("{:016x}", h.value()));
    EXPECT_EQ(hashed.doc.metadata.at("marbling").size(), 16u);
    // Writing the seed down is not an edit: it can't be undone and does not mark the piece as
    // changed.
    EXPECT_TRUE(hashed.undo_stack.empty());
    EXPECT_FALSE(hashed.modified);
    EXPECT_EQ(hashed.marbling_seed(), h.value());  // read back from the metadata now

    // None of these reads as a seed: no digits, a sign alone, a minus, a space after the number,
    // and 2 to the power 64, one more than 64 bits hold.
    for (std::string_view bad : {"", "+", "-1", "1 ", "10000000000000000"}) {
        Document d = doc_of("demy", short_lines(1));
        d.metadata["marbling"] = std::string(bad);
        App app(std::move(d), std::nullopt);
        Fnv1a empty;
        // With neither title nor path, the newline between them is all that is hashed.
        empty.bytes("\n");
        EXPECT_EQ(app.marbling_seed(), empty.value()) << bad;
    }
    // A one-sided piece has no seed at all.
    EXPECT_EQ(App::from_doc(doc_of("a4-manuscript", short_lines(1))).marbling_seed(), std::nullopt);
}

TEST_F(AppPages, WordCountFollowsThePiecesKind) {
    struct Case {
        std::string_view preset;
        std::size_t words;
    };
    // Two words in each kind below; headings count none of their own.
    std::vector<Paragraph> ps{
        para(ParagraphKind::Chapter, "One two"), para(ParagraphKind::Body, "three four"),
        para(ParagraphKind::LetterDate, "5 May"), para(ParagraphKind::BlockQuote, "seven eight"),
        para(ParagraphKind::Headline, "nine ten")};
    // The paragraphs hold ten words in all, two each, so 8 means one of them is left out, 6 two
    // and 4 three.
    for (const Case& c : {Case{"a4-manuscript", 8}, Case{"journal", 8}, Case{"letter", 6},
                          Case{"poetry", 6}, Case{"article", 4}}) {
        App app(doc_of(c.preset, ps), std::nullopt);
        EXPECT_EQ(app.word_count(), c.words) << c.preset;
        EXPECT_EQ(app.word_total, c.words) << c.preset;
    }
}

// The box lies under the closing line, and its height comes from the metadata or, without that,
// from the signature line.
TEST_F(AppPages, SignatureBoxUnderAClosingLine) {
    std::vector<Paragraph> ps{para(ParagraphKind::Body, "Dear friend, a short letter."),
                              para(ParagraphKind::Closing, "Yours,"),
                              para(ParagraphKind::Signature, "A. Writer")};
    Document doc = doc_of("letter", ps);
    // A height in body line spacings, not in units of length.
    doc.metadata["signature"] = "2.5";
    App app(std::move(doc), std::nullopt);
    EXPECT_EQ(app.signature_box(0), std::nullopt);  // nobody's signature
    app.signature_owner.kind = SignatureOwner::Kind::First;
    const Page& page = (*app.layout->pages)[0];
    const PlacedLine* closing = nullptr;
    for (const PlacedLine& l : page.lines)
        if (l.paragraph == 1) closing = &l;
    ASSERT_NE(closing, nullptr);
    const Length spacing = body_spacing(app);
    const std::optional<App::SignatureBox> box = app.signature_box(0);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->top, closing->y + spacing);
    // Rounded to a whole unit, since 2.5 spacings need not come out even.
    EXPECT_EQ(box->bottom - box->top, static_cast<Length>(std::round(2.5 * spacing)));
    const Line& line = app.layout->paragraphs[1]->lines[0];
    // The box starts where the closing's first text does, which takes three offsets: the placed
    // line, the line within it and the run within that.
    EXPECT_EQ(box->x, closing->x + line.x + line.runs.front().x);
    EXPECT_EQ(app.signature_box(1), std::nullopt);

    // Without a height: from the type size of the signature line.
    app.doc.metadata.erase("signature");
    const Length size = app.layout->paragraphs[2]->lines[0].runs.front().size;
    const PlacedLine& sig = page.lines.back();
    ASSERT_EQ(sig.paragraph, 2u);
    // The box now runs from a third of the type size below the closing line to one type size above
    // the signature line.
    EXPECT_EQ(app.signature_box(0),
              (App::SignatureBox{box->x, closing->y + size / 3, sig.y - size}));
}

// Changing the metadata alone does nothing to the App's preset; apply_preset reads it again. An id
// it does not know gives the manuscript and its line width.
TEST_F(AppPages, ApplyPresetFollowsTheMetadata) {
    App app(doc_of("a4-manuscript", short_lines(2)), std::nullopt);
    const std::size_t manuscript_width = app.chars_per_line;
    app.doc.metadata["preset"] = "bbc-screenplay";
    app.apply_preset();
    EXPECT_EQ(app.preset().id, "bbc-screenplay");
    EXPECT_NE(app.chars_per_line, manuscript_width);
    app.doc.metadata["preset"] = "nothing-like-it";
    app.apply_preset();
    EXPECT_EQ(app.preset().id, "a4-manuscript");
    EXPECT_EQ(app.chars_per_line, manuscript_width);
}

TEST_F(AppPages, StylesShownAtTheCursor) {
    struct Case {
        std::string_view preset;
        TypingStyle typing;
        TypingStyle shown;
        std::optional<std::string> names;
    };
    // The flags are bold, emphasis and underline. The screenplay shows emphasis as underline, so
    // there an underline goes by the name "Emphasis", while the manuscript names it "Underline".
    for (const Case& c :
         {Case{"a4-manuscript", {false, false, false}, {false, false, false}, std::nullopt},
          Case{"a4-manuscript", {true, false, true}, {true, false, true}, "Bold Underline"},
          Case{"a4-manuscript", {false, true, false}, {false, true, false}, "Emphasis"},
          Case{"bbc-screenplay", {false, true, false}, {false, false, true}, "Emphasis"},
          Case{"bbc-screenplay", {true, false, true}, {true, false, true}, "Bold Emphasis"}}) {
        App app(doc_of(c.preset, short_lines(1)), std::nullopt);
        app.typing_style = c.typing;
        EXPECT_EQ(app.cursor_styles(), c.shown) << c.preset;
        EXPECT_EQ(app.active_style_names(), c.names) << c.preset;
        // An anchor away from the cursor makes a selection, and then there is no one style to show
        // at the cursor.
        app.anchor = Position{0, 1};
        EXPECT_EQ(app.cursor_styles(), std::nullopt);
    }
    App app(doc_of("", short_lines(2)), std::nullopt);
    EXPECT_EQ(app.end_of_previous_paragraph(1), (Position{0, app.doc.paragraphs[0].len()}));
    EXPECT_TRUE(app.in_writing_view());
    app.screen = Screen::Help{};
    EXPECT_EQ(app.cursor_styles(), std::nullopt);
    EXPECT_FALSE(app.in_writing_view());
}

// Lays out a whole book, so that a difference between the App's pages and the typesetter's own
// would show over more than a hundred pages.
TEST_F(AppPages, TheNovelHasTheTypesettersPagesAfterItsFrontPages) {
    std::ifstream in(QW_NOVEL_PATH);
    ASSERT_TRUE(in) << QW_NOVEL_PATH;
    Document doc;
    std::string line;
    while (std::getline(in, line))
        if (!trim_white_space(line).empty())
            doc.paragraphs.push_back(para(ParagraphKind::Body, line));
    doc.metadata["title"] = "Pride and Prejudice";
    // Laid out without an App, to compare with. The document has no preset in its metadata, so the
    // App has to choose the default one too for the counts to agree.
    const std::shared_ptr<const PageLayout> alone = layout_document(doc, default_preset());
    // The App gets a copy, because doc is still needed for the word count below.
    App app(doc, std::nullopt);
    EXPECT_GE(app.front_matter_page_count(), 1u);
    EXPECT_EQ(app.page_count() - app.front_matter_page_count(), alone->pages->size());
    EXPECT_GT(alone->pages->size(), 100u);
    EXPECT_EQ(app.word_total, doc.word_count());
}

}  // namespace
}  // namespace qw
