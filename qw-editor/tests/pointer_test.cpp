// The pointer and the wheel over small pieces, the view's rows filled as the writing view fills
// them: presses counted into caret, word and paragraph, Shift presses, drags that grow by the
// press's unit and scroll at the edges on the test's clock, and the wheel on both views.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "qw/commands/pointer_state.hpp"
#include "qw/view/writing_view.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::press;
using K = Key::Tag;
using Step = PointerStep;

// Sends presses, drags and releases straight to pointer_at_cell, with no window. An App keeps the
// state between them: last_click for counting presses, drag_unit while the button is held,
// drag_step_at for scrolling at an edge, and anchor with cursor for the selection. Time moves only
// as far as a test advances it.
class Pointer : public test::PieceTest {
  protected:
    static App app_of(std::vector<std::string> paragraphs) {
        std::vector<Paragraph> paras;
        for (const std::string& t : paragraphs) paras.push_back(test::para(ParagraphKind::Body, t));
        App app(test::doc_of("", std::move(paras)), std::nullopt);
        // The rows must be built before show_from, which picks the visible ones out of app.rows.
        app.build_rows();
        show_from(app, 0, 8);
        return app;
    }

    // The writing view's rows from `top`, `count` of them (under ten: no spare rows above).
    static void show_from(App& app, std::size_t top, std::size_t count) {
        app.view_top = top;
        // Every shown row starts without a line. Only laid lines get an index below, so page
        // breaks and rows past the end of the piece stay empty, as the tests of presses off the
        // lines need.
        app.visible_rows.assign(count, std::nullopt);
        for (std::size_t i = 0; i < count; ++i)
            if (top + i < app.rows.size() && app.rows[top + i].kind == LayoutRow::LaidLine)
                app.visible_rows[i] = top + i;
    }

    // The shown row of a paragraph's first line.
    static std::int64_t row_of(const App& app, std::size_t paragraph) {
        // This is an index into app.rows, while the result is counted from the top of the view.
        // With the view at row 10, writing row 13 is shown row 3.
        const std::size_t writing_row = app.line_rows.at(paragraph).at(0);
        for (std::size_t i = 0; i < app.visible_rows.size(); ++i)
            if (app.visible_rows[i] == writing_row) return static_cast<std::int64_t>(i);
        // A fatal assertion can't be used in a function that returns a value, so this records the
        // failure and gives -1, a row above the view.
        ADD_FAILURE() << "paragraph " << paragraph << " not shown";
        return -1;
    }

    // Rows count from the top of the view and may lie outside it, even below zero. The result
    // tells whether the event did anything: a drag that leaves the selection as it was gives
    // false.
    static bool at(App& app, std::int64_t column, std::int64_t row, Step step = Step::Press,
                   bool shift = false) {
        return pointer_at_cell(app, column, row, step, shift);
    }

    // Where column 4 of a paragraph's first line falls: past its indent, if it has one.
    static std::size_t column_4(const App& app, std::size_t paragraph) {
        // Tests that compare cursors need this because a screen column and a text offset differ on
        // an indented line.
        return paragraph_offset_at(app, paragraph, 0, 4);
    }

    using Span = std::pair<std::optional<Position>, Position>;
    // The anchor comes first and the cursor second, so a selection made backwards has the larger
    // offset in front.
    static Span span(const App& app) { return {app.anchor, app.cursor}; }
};

TEST_F(Pointer, RepeatedPressesSelectCaretWordParagraphThenCaretAgain) {
    App app = app_of({"alpha beta gamma", "second"});
    const std::int64_t r = row_of(app, 0);
    // Offset 7 is the "e" of "beta", which runs from 6 to 10, and the whole paragraph is 16 long.
    const Span expected[] = {
        {Position{0, 7}, {0, 7}},    // caret (the release clears the empty anchor)
        {Position{0, 6}, {0, 10}},   // the word
        {Position{0, 0}, {0, 16}},   // the paragraph
        {Position{0, 7}, {0, 7}},    // a caret again
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_TRUE(at(app, 7, r)) << i;
        EXPECT_EQ(span(app), expected[i]) << i;
        // The counts run 1, 2, 3 and then 1 again. The fourth press follows the third by only 200
        // ms, so it's the wrap after three that starts over, not a pause.
        EXPECT_EQ(app.last_click->count, i % 3 + 1);
        advance(200ms);
    }
    EXPECT_EQ(app.pinned_top, 0u) << "the view holds still";
}

TEST_F(Pointer, APressCountsOneWhenFarOffOrLateOrWithShift) {
    struct Case {
        std::string_view name;
        std::int64_t column;
        std::int64_t row_offset;
        std::chrono::nanoseconds wait;
        bool shift;
        std::uint8_t count;
    };
    // The first press is at column 7, and each case changes how the second one differs from it.
    // One column of slip is still a double press and two are not. The time limit is exclusive:
    // 499,999,999 ns counts two, a full 500 ms counts one.
    const Case cases[] = {
        {"one column away", 8, 0, 100ms, false, 2},
        {"two columns away", 9, 0, 100ms, false, 1},
        {"another row", 7, 1, 100ms, false, 1},
        {"just under 0.5 s", 7, 0, 499'999'999ns, false, 2},
        {"0.5 s", 7, 0, 500ms, false, 1},
        {"with Shift", 7, 0, 100ms, true, 1},
    };
    for (const Case& c : cases) {
        // A new App for each case, so no last_click from the case before can join in the count.
        App app = app_of({"alpha beta gamma", "second line"});
        const std::int64_t r = row_of(app, 0);
        ASSERT_TRUE(at(app, 7, r));
        advance(c.wait);
        ASSERT_TRUE(at(app, c.column, r + c.row_offset, Step::Press, c.shift)) << c.name;
        EXPECT_EQ(app.last_click->count, c.count) << c.name;
    }
}

TEST_F(Pointer, ShiftSelectsFromTheAnchorOrTheOldCursor) {
    App app = app_of({"alpha beta gamma"});
    app.set_cursor(0, 2);
    // There's no anchor yet, so the old cursor at 2 becomes one. The next Shift press finds that
    // anchor and moves only the cursor, from 10 to 14.
    EXPECT_TRUE(at(app, 10, row_of(app, 0), Step::Press, true));
    EXPECT_EQ(span(app), (Span{Position{0, 2}, {0, 10}}));
    advance(100ms);
    EXPECT_TRUE(at(app, 14, row_of(app, 0), Step::Press, true));
    EXPECT_EQ(span(app), (Span{Position{0, 2}, {0, 14}}));
    EXPECT_EQ(app.drag_unit, SelectUnit::Caret);
    EXPECT_EQ(app.last_click->count, 1);
}

TEST_F(Pointer, ADoublePressOffAnyWordLeavesACaretAndDragsByWords) {
    App app = app_of({"Hi ... there now"});
    const std::int64_t r = row_of(app, 0);
    at(app, 4, r);
    advance(100ms);
    at(app, 4, r);
    // Offset 4 is the middle dot, where there's no word to select. The unit still becomes Word, so
    // the drag to column 9 takes in all of "there", which ends at 12.
    EXPECT_EQ(span(app), (Span{Position{0, 4}, {0, 4}}));
    EXPECT_EQ(app.drag_unit, SelectUnit::Word);
    EXPECT_TRUE(at(app, 9, r, Step::Drag));
    EXPECT_EQ(span(app), (Span{Position{0, 4}, {0, 12}})) << "grown to the end of \"there\"";
}

TEST_F(Pointer, DraggingAWordBackOverTheFirstWordKeepsItWhole) {
    App app = app_of({"alpha beta gamma"});
    const std::int64_t r = row_of(app, 0);
    at(app, 7, r);
    advance(100ms);
    at(app, 7, r);
    ASSERT_EQ(span(app), (Span{Position{0, 6}, {0, 10}}));
    EXPECT_TRUE(at(app, 2, r, Step::Drag));
    // "beta" spans 6 to 10. Dragging before it moves the anchor to its far end, 10, and the cursor
    // to the start of "alpha", so both words stay whole. Past "beta" on the other side, the anchor
    // goes back to 6.
    EXPECT_EQ(span(app), (Span{Position{0, 10}, {0, 0}}));
    // Column 1 is still inside "alpha", so the grown selection is the same as before and the event
    // reports no change.
    EXPECT_FALSE(at(app, 1, r, Step::Drag)) << "nothing moved";
    EXPECT_TRUE(at(app, 12, r, Step::Drag));
    EXPECT_EQ(span(app), (Span{Position{0, 6}, {0, 16}}));
    // The release comes at a cell far from the selection to show that its place is ignored: it
    // ends the drag and doesn't move the cursor.
    EXPECT_TRUE(at(app, 0, 0, Step::Release));
    EXPECT_EQ(span(app), (Span{Position{0, 6}, {0, 16}})) << "a selection stays";
    EXPECT_FALSE(app.drag_unit);
}

TEST_F(Pointer, AReleaseAfterOnePressLeavesNoAnchor) {
    App app = app_of({"alpha beta"});
    at(app, 3, row_of(app, 0));
    // A press sets an anchor at its own place so that a drag can start from it. If nothing was
    // dragged, the release has to take the empty anchor away again.
    EXPECT_EQ(app.anchor, (Position{0, 3}));
    EXPECT_TRUE(at(app, 3, row_of(app, 0), Step::Release));
    EXPECT_FALSE(app.anchor);
    EXPECT_FALSE(at(app, 3, row_of(app, 0), Step::Release)) << "no drag was held";
}

TEST_F(Pointer, PressesOffTheLinesFindTheNearestLineOrNothing) {
    std::vector<std::string> lines;
    for (const Paragraph& p : test::short_lines(80)) lines.push_back(p.text());
    App app = app_of(lines);
    std::optional<std::size_t> page_break;
    // Later breaks overwrite earlier ones, so this ends up with the last page break.
    for (std::size_t i = 0; i < app.rows.size(); ++i)
        if (app.rows[i].kind == LayoutRow::PageBreak) page_break = i;
    ASSERT_TRUE(page_break);
    // Starting two rows early puts lines on shown rows 0 and 1, the break on 2 and the next page's
    // first line on 3.
    show_from(app, *page_break - 2, 6);
    ASSERT_FALSE(app.visible_rows[2]);
    ASSERT_TRUE(app.visible_rows[1]);

    const Span before = span(app);
    // Rows -1 and 6 lie just outside the six shown. Such a press must leave the selection alone
    // and not be remembered for counting either.
    EXPECT_FALSE(at(app, 0, -1));
    EXPECT_FALSE(at(app, 0, 6));
    EXPECT_EQ(span(app), before);
    EXPECT_FALSE(app.last_click);

    // The page-break row: the line above, at its end.
    const LayoutRow above = app.rows[*page_break - 1];
    // A row holds only a page and a line index, so the paragraph has to be looked up in the
    // layout.
    const std::size_t paragraph = (*app.layout->pages)[above.page].lines[above.index].paragraph;
    EXPECT_TRUE(at(app, 3, 2));
    EXPECT_EQ(app.cursor, (Position{paragraph, app.paragraph_len(paragraph)}));

    // No row above holds a line: the first one below, at its start.
    std::vector<std::optional<std::size_t>> rows = app.visible_rows;
    // With these two emptied, rows 0 to 2 hold no line. The search upwards from row 1 fails and
    // the one downwards ends at row 3, the paragraph after the break.
    rows[0] = rows[1] = std::nullopt;
    app.visible_rows = rows;
    // Lets the half second run out, so the next press can't count as a repeat of the last one.
    advance(1s);
    EXPECT_TRUE(at(app, 3, 1));
    EXPECT_EQ(app.cursor.offset, 0u);
    EXPECT_EQ(app.cursor.paragraph, paragraph + 1);

    app.visible_rows.assign(4, std::nullopt);
    EXPECT_FALSE(at(app, 3, 1)) << "no line at all";
}

TEST_F(Pointer, ThePointerWorksOnlyOnTheWritingOfAnOpenWindow) {
    struct Case {
        std::string_view name;
        void (*set)(App&);
    };
    const Case cases[] = {
        {"the home App", [](App& a) { a.is_home = true; }},
        {"locked", [](App& a) { a.lock_state.stage = LockState::Stage::Locked; }},
        {"a letter open",
         [](App& a) { a.letter_app = std::make_unique<App>(Document{}, std::nullopt); }},
        {"an App showing a letter", [](App& a) { a.letter_doc = true; }},
        {"another screen", [](App& a) { a.screen = Screen::Help{}; }},
        {"no rows shown", [](App& a) { a.visible_rows.clear(); }},
    };
    for (const Case& c : cases) {
        App app = app_of({"alpha beta gamma"});
        ASSERT_TRUE(at(app, 2, 0));
        // A press alone doesn't schedule a step, so one is set by hand. Otherwise the check that
        // it gets cleared would pass without proving anything.
        app.drag_step_at = now();
        c.set(app);
        // A drag that arrives in one of these states is refused and also ends the held drag. If
        // drag_unit stayed set, the selection could go on growing once the writing came back.
        EXPECT_FALSE(at(app, 5, 0, Step::Drag)) << c.name;
        EXPECT_FALSE(app.drag_unit) << c.name;
        EXPECT_FALSE(app.drag_step_at) << c.name;
        EXPECT_FALSE(at(app, 5, 0)) << c.name;
        EXPECT_EQ(app.cursor, (Position{0, 2})) << c.name;
    }
}

// Paragraph k sits on writing row k here, so shown row n is paragraph 10 + n and the tests can
// work out the expected cursor by adding.
class DragScroll : public Pointer {
  protected:
    // Forty one-line paragraphs, eight rows shown from row 10.
    App app = [] {
        std::vector<std::string> lines;
        for (int i = 0; i < 40; ++i) lines.push_back("Line number " + std::to_string(i));
        App a = app_of(lines);
        // The first page holds more than twenty lines, one row each.
        for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(a.line_rows.at(k).at(0), k);
        show_from(a, 10, 8);
        return a;
    }();
};

TEST_F(DragScroll, HeldOnTheTopRowTheViewStepsUpAt120MsThenEvery60Ms) {
    ASSERT_TRUE(at(app, 4, 3));
    const Position origin = app.cursor;
    // Unlike the bottom row, the top row itself counts as the edge. The stored time is 60 ms ahead
    // and the first step comes at 120 ms, so a step falls due 60 ms after the stored time.
    EXPECT_TRUE(at(app, 4, 0, Step::Drag));
    EXPECT_EQ(app.pinned_top, 10u) << "not yet";
    EXPECT_EQ(app.drag_step_at, now() + 60ms);
    advance(119ms);
    at(app, 4, 0, Step::Drag);
    EXPECT_EQ(app.pinned_top, 10u);
    advance(1ms);
    EXPECT_TRUE(at(app, 4, 0, Step::Drag));
    EXPECT_EQ(app.pinned_top, 9u);
    // Scrolling moves only the cursor's end of the selection. The anchor stays where the press
    // was.
    EXPECT_EQ(app.anchor, origin);
    EXPECT_EQ(app.cursor, (Position{9, column_4(app, 9)})) << "the line just above the view";
    // Standing still, the tick goes on stepping.
    advance(59ms);
    EXPECT_FALSE(app.tick(0ns));
    EXPECT_EQ(app.pinned_top, 9u);
    advance(1ms);
    // 60 ms after the first step the tick scrolls again with no new pointer event, and returns
    // true because the view moved.
    EXPECT_TRUE(app.tick(0ns));
    EXPECT_EQ(app.pinned_top, 8u);
    EXPECT_EQ(app.cursor, (Position{9, column_4(app, 9)})) << "the painted view hasn't moved on yet";
    // Each round plays the part of a repaint by showing the rows from the new top. Eight steps are
    // enough to get from row 8 to 0, and the other twelve show that it stays there.
    for (int i = 0; i < 20; ++i) {
        show_from(app, *app.pinned_top, 8);
        advance(60ms);
        app.tick(0ns);
    }
    EXPECT_EQ(app.pinned_top, 0u) << "stops at the top";
    show_from(app, 0, 8);
    advance(60ms);
    at(app, 2, -3, Step::Drag);
    EXPECT_EQ(app.pinned_top, 0u);
    EXPECT_EQ(app.cursor, (Position{0, 2})) << "kept to the first row";
    EXPECT_TRUE(at(app, 2, 0, Step::Release));
    EXPECT_FALSE(app.drag_step_at);
}

TEST_F(DragScroll, OnlyRowsPastTheLastVisibleRowScrollDown) {
    ASSERT_TRUE(at(app, 4, 3));
    // Shown row 7 is the last one and still inside, so even half a second there scrolls nothing.
    // The cursor goes to paragraph 17, which is 10 + 7.
    at(app, 4, 7, Step::Drag);
    EXPECT_FALSE(app.drag_step_at);
    advance(500ms);
    at(app, 4, 7, Step::Drag);
    EXPECT_EQ(app.pinned_top, 10u);
    EXPECT_EQ(app.cursor, (Position{17, column_4(app, 17)}));
    at(app, 4, 8, Step::Drag);
    advance(120ms);
    // Moving from row 8 to 9 stays past the same edge, so the wait goes on from the first of them
    // and the step comes after 120 ms in all.
    EXPECT_TRUE(at(app, 4, 9, Step::Drag));
    EXPECT_EQ(app.pinned_top, 11u);
    EXPECT_EQ(app.cursor, (Position{18, column_4(app, 18)}));
    // Back inside: the step is forgotten.
    at(app, 4, 5, Step::Drag);
    EXPECT_FALSE(app.drag_step_at);
    EXPECT_EQ(app.drag_edge, (std::pair<std::int64_t, std::int64_t>{0, 4}));
}

TEST_F(DragScroll, APieceChangedDuringAHeldDragEndsIt) {
    // Held below the view with a word selected in paragraph 17, until paragraphs go.
    ASSERT_TRUE(at(app, 6, 7));
    advance(100ms);
    ASSERT_TRUE(at(app, 6, 7));
    at(app, 6, 9, Step::Drag);
    app.anchor = Position{5, 0};
    // The selection now runs from the start of paragraph 5 to the end of 39. Deleting it leaves
    // paragraphs 0 to 4 and one empty paragraph, six in all, so the word held in 17 no longer
    // exists.
    app.set_cursor(39, app.paragraph_len(39));
    ASSERT_TRUE(app.delete_selected_text(false));
    ASSERT_EQ(app.doc.paragraphs.size(), 6u);
    // A step is long overdue by now, so the tick has every cause to scroll. It has to drop the
    // drag instead of reaching for paragraph 17.
    advance(1s);
    app.tick(0ns);
    EXPECT_FALSE(app.drag_unit);
    EXPECT_FALSE(app.drag_step_at);
    EXPECT_FALSE(at(app, 6, 9, Step::Drag));
    // Even a drag back over the visible rows does nothing now: only a new press starts another.
    EXPECT_FALSE(at(app, 6, 2, Step::Drag));
    EXPECT_EQ(app.cursor, (Position{5, 0}));
}

// ---- The wheel ----

TEST_F(DragScroll, TheWheelScrollsTheWritingAndTheNextKeyFollowsTheCursor) {
    app.set_cursor(12, 3);
    // Positive amounts scroll down, from row 10 to 12. The cursor stays where it was, and a pinned
    // top keeps the view from following it until a key is pressed.
    wheel_moved(app, 2.0F);
    EXPECT_EQ(app.pinned_top, 12u);
    EXPECT_EQ(app.cursor, (Position{12, 3}));
    app.handle_key(press("", K::Right));
    EXPECT_FALSE(app.pinned_top);

    wheel_moved(app, 0.4F);
    wheel_moved(app, 0.4F);
    EXPECT_FALSE(app.pinned_top);
    // Parts of a line add up: 0.4 and 0.4 make 0.8, too little to scroll, and the third brings
    // 1.2, which moves one line from row 10 to 11.
    wheel_moved(app, 0.4F);
    EXPECT_EQ(app.pinned_top, 11u);

    app.pinned_top.reset();
    app.wheel_rest = 0;
    wheel_moved(app, 0.5F);
    wheel_moved(app, -0.3F);
    EXPECT_FLOAT_EQ(app.wheel_rest, -0.3F) << "the rest of the other sign dropped";
    EXPECT_FALSE(app.pinned_top);
    // Infinity or NaN added to the rest would spoil every later sum, so these amounts are dropped
    // and the rest stays at -0.3.
    for (float ignored : {0.0F, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::nanf("")})
        wheel_moved(app, ignored);
    EXPECT_FLOAT_EQ(app.wheel_rest, -0.3F);

    // This is far more than any 64-bit integer holds, so the amount must be limited before it
    // becomes a row number.
    wheel_moved(app, 1e30F);
    EXPECT_EQ(app.pinned_top, app.rows.size() - 1) << "the last row";
    wheel_moved(app, -1e30F);
    EXPECT_EQ(app.pinned_top, 0u);
}

TEST_F(Pointer, OnThePrintedPageTheWheelTurnsAPageAtSixLines) {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) lines.push_back("Line number " + std::to_string(i));
    App app = app_of(lines);
    ASSERT_GE(app.page_count(), 3u);
    app.screen = Screen::Page{0};
    // The page is read afresh at each call, and the pointer is followed unchecked, so it may be
    // called only while the Page screen is showing.
    const auto page = [&] { return app.screen.get<Screen::Page>()->index; };
    wheel_moved(app, 4.0F);
    EXPECT_EQ(app.wheel_sum, 4);
    EXPECT_EQ(page(), 0u);
    // 4 and 2 reach the six lines needed, so the page turns and the sum starts again from 0.
    wheel_moved(app, 2.0F);
    EXPECT_EQ(page(), 1u);
    EXPECT_EQ(app.wheel_sum, 0);
    EXPECT_FALSE(app.wheel_turning);
    advance(100ms);
    wheel_moved(app, 6.0F);
    EXPECT_EQ(page(), 1u) << "within 0.4 s of the last turn";
    // The lines are still counted while turning is held back. When exactly 400 ms have gone by,
    // one more line is enough to turn the page.
    EXPECT_EQ(app.wheel_sum, 6);
    advance(300ms);
    wheel_moved(app, 1.0F);
    EXPECT_EQ(page(), 2u);
    wheel_moved(app, 4.0F);
    wheel_moved(app, -2.0F);
    // A change of direction drops the 4 gathered the other way, so the sum is -2 and not 2.
    EXPECT_EQ(app.wheel_sum, -2);
    EXPECT_FALSE(app.pinned_top) << "the writing view is not scrolled";
}

}  // namespace
}  // namespace qw
