/*
 * Runs the commands that begin a chapter, poem, journal entry, scene, break or crosshead, and the
 * helpers that spell numbers, write dates and renumber headings. An editing test builds an App
 * from a few paragraphs, places the cursor, calls one command, then compares the kinds and texts
 * of the paragraphs, the cursor and the status line. Where the cursor stands and which preset is
 * used decide what a command does, so many tests are tables of starting places. Undo is checked as
 * well, since one command may change many paragraphs but has to come back in one step.
 */
#include "qw/edit/chapters.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <utility>

#include "edit_fixture.hpp"
#include "qw/storage/labels.hpp"
#include "qw/text.hpp"
#include "qw/tools/journal.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::text_of;
using K = ParagraphKind;
using test::at;
using test::shape;
using test::Shape;

TEST(NumberInWords, WritesZeroToNineHundredAndNinetyNine) {
    // Words stop at 999; from 1000 on there is no value, and the largest 64-bit number must end
    // there too. "and" follows the hundreds when something comes after them, as in 105, and tens
    // and units take a hyphen.
    const std::pair<std::uint64_t, std::optional<std::string>> cases[] = {
        {0, "Zero"},
        {7, "Seven"},
        {19, "Nineteen"},
        {20, "Twenty"},
        {42, "Forty-Two"},
        {90, "Ninety"},
        {100, "One Hundred"},
        {105, "One Hundred and Five"},
        {340, "Three Hundred and Forty"},
        {999, "Nine Hundred and Ninety-Nine"},
        {1000, std::nullopt},
        {std::numeric_limits<std::uint64_t>::max(), std::nullopt},
    };
    for (const auto& [n, want] : cases) EXPECT_EQ(number_in_words(n), want) << n;
}

TEST(TodaysDate, DayMonthYearInLocalTime) {
    constexpr std::int64_t march_3_2026 = 1'772'496'000;  // 00:00 UTC
    EXPECT_EQ(format_date_time(march_3_2026, 0), "2026-03-03 00:00:00");
    EXPECT_EQ(date_text_at(march_3_2026, 0), "3 March 2026");
    // The local offset moves the day either way.
    EXPECT_EQ(date_text_at(march_3_2026 - 1, 0), "2 March 2026");
    // The offset is in seconds and is added before the day is worked out. One second before
    // midnight is 23:59:59 on 2 March; 3600 more makes it 00:59:59 on the 3rd. On the next line,
    // -60 takes midnight back to 23:59 on the 2nd.
    EXPECT_EQ(date_text_at(march_3_2026 - 1, 3600), "3 March 2026");
    EXPECT_EQ(date_text_at(march_3_2026, -60), "2 March 2026");
    EXPECT_EQ(date_text_at(0, 0), "1 January 1970");
    // The last second of 2025; one more would be 1 January 2026.
    EXPECT_EQ(date_text_at(1'767'225'599, 0), "31 December 2025");
}

class Chapters : public test::EditorTest {};

TEST_F(Chapters, TitleOfTheChapterAPlaceBelongsTo) {
    App app = make_app({body("Before"), para(K::Chapter, "  The Storm  "), body("Rain"),
                        para(K::Chapter, " \t "), body("More")});
    // A place before the first chapter has an empty title, while a chapter whose heading holds
    // only blanks gets a phrase instead. A heading belongs to the chapter it opens.
    EXPECT_EQ(chapter_title_at(app, 0), "");
    EXPECT_EQ(chapter_title_at(app, 1), "The Storm");
    EXPECT_EQ(chapter_title_at(app, 2), "The Storm");
    EXPECT_EQ(chapter_title_at(app, 3), "an untitled chapter");
    EXPECT_EQ(chapter_title_at(app, 99), "an untitled chapter");  // clamped to the last

    App script = make_app({para(K::SceneHeading, "INT. HALL - DAY"), para(K::Action, "A"),
                           para(K::SceneHeading, "EXT. ROAD"), para(K::Chapter, "ACT TWO"),
                           para(K::SceneHeading, " INT. KITCHEN - NIGHT "), para(K::Action, "B")},
                          "bbc-screenplay");
    // A screenplay names the scene and not the chapter. Scene headings stand at 0, 2 and 4, so
    // paragraph 5 is in scene 3; the act heading at 3 isn't counted and still lies in scene 2.
    EXPECT_EQ(chapter_title_at(script, 5), "scene 3 (INT. KITCHEN - NIGHT)");
    EXPECT_EQ(chapter_title_at(script, 3), "scene 2 (EXT. ROAD)");
}

TEST_F(Chapters, FirstChapterOfANovel) {
    App app = make_app({body("It began.")});
    app.set_cursor(0, 9);
    new_chapter(app);
    // At the very end of the text the heading becomes the last paragraph, with no empty one after
    // it; Enter is what starts the body, as the status says. Offset 11 is the end of "Chapter
    // One".
    EXPECT_EQ(shape(app), (Shape{{K::Body, "It began."}, {K::Chapter, "Chapter One"}}));
    EXPECT_EQ(app.cursor, at(1, 11));
    EXPECT_EQ(app.status, "Chapter One  ·  Start writing (↵)");
    EXPECT_FALSE(app.anchor);
    ASSERT_TRUE(app.new_chapter_mark);
    // The mark holds the number of undo pushes and the undo stack's size as they stand after the
    // command, so it has to be taken once the command's own edit is on the stack.
    EXPECT_EQ(*app.new_chapter_mark, std::pair(app.undo_pushes, app.undo_stack.size()));
}

TEST_F(Chapters, SmallCapitalHeadingsOpenForTheirTitleAndUndoAsOne) {
    App app = make_app({body("")}, "demy");
    new_chapter(app);
    // In this preset the heading opens with ": " for a title, so the cursor stands at 11 + 2 = 13.
    // The empty body paragraph has turned into the heading, and fresh_heading holds its index, 0.
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, "Chapter One: "}}));
    EXPECT_EQ(app.cursor, at(0, 13));
    EXPECT_EQ(app.fresh_heading, 0u);
    EXPECT_EQ(app.status, "The chapter's title, if it has one  ·  Start writing (↵)");
    undo(app);
    EXPECT_EQ(shape(app), (Shape{{K::Body, ""}}));
    EXPECT_EQ(app.status, "Undid: new chapter");
}

TEST_F(Chapters, HeadingFollowsTheEarlierChapters) {
    struct Case {
        std::vector<Paragraph> paragraphs;
        std::string heading;
        bool selected;  // counted rather than numbered
    };
    // The new heading copies the style of the last numbered one: words or figures, and its
    // capitals, but not its title ("CHAPTER 9: Storm" gives "CHAPTER 10"). With no numbers to
    // follow, the chapters are counted: two titles give Three, but a prologue doesn't count, so
    // Prologue and The Land give Two. After 999 there are no words for the next number, and it
    // falls back to One.
    const Case cases[] = {
        {{para(K::Chapter, "Chapter Two"), body("Text")}, "Chapter Three", false},
        {{para(K::Chapter, "CHAPTER 9: Storm"), body("Text")}, "CHAPTER 10", false},
        {{para(K::Chapter, "The Sea"), body("a"), para(K::Chapter, "The Land"), body("b")},
         "Chapter Three",
         true},
        {{para(K::Chapter, "Prologue"), body("a"), para(K::Chapter, "The Land"), body("b")},
         "Chapter Two",
         true},
        {{para(K::Chapter, "Chapter One Hundred and Ninety-Nine"), body("a")},
         "Chapter Two Hundred",
         false},
        {{para(K::Chapter, "Chapter Nine Hundred and Ninety-Nine"), body("a")},
         "Chapter One",
         false},
    };
    for (const Case& c : cases) {
        App app = make_app(c.paragraphs);
        const std::size_t last = app.doc.paragraphs.size() - 1;
        app.set_cursor(last, app.paragraph_len(last));
        new_chapter(app);
        EXPECT_EQ(text_of(app, last + 1), c.heading);
        // A heading's size in bytes serves as the cursor offset because these headings are plain
        // ASCII.
        EXPECT_EQ(app.cursor, at(last + 1, c.heading.size()));
        if (c.selected) {
            // A counted number is only a suggestion, so the heading is left selected from its
            // start to the cursor, and typing a title replaces it. A number that follows from an
            // earlier one is left unselected.
            EXPECT_EQ(app.anchor, at(last + 1, 0)) << c.heading;
            EXPECT_EQ(app.status, "New chapter: type its title  ·  Keep “" + c.heading + "” (↵)");
        } else {
            EXPECT_FALSE(app.anchor) << c.heading;
            EXPECT_EQ(app.status, c.heading + "  ·  Start writing (↵)");
        }
    }
}

TEST_F(Chapters, LaterChaptersRenumberedAndOneUndoRestoresThem) {
    App app = make_app({para(K::Chapter, "Chapter One"), body("a"), para(K::Chapter, "Chapter Two"),
                        body("b"), para(K::Chapter, "Chapter Three"), body("c")});
    const Shape before = shape(app);
    // The end of "a", between chapters One and Two: the new heading takes the number Two and the
    // headings after it each move up by one.
    app.set_cursor(1, 1);
    new_chapter(app);
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, "Chapter One"},
                                 {K::Body, "a"},
                                 {K::Chapter, "Chapter Two"},
                                 {K::Chapter, "Chapter Three"},
                                 {K::Body, "b"},
                                 {K::Chapter, "Chapter Four"},
                                 {K::Body, "c"}}));
    EXPECT_EQ(app.cursor, at(2, 11));
    EXPECT_EQ(app.status,
              "Chapter Two begun; the chapters after it renumbered  ·  Start writing (↵)");
    // The inserted heading and the renumbered ones go back together in a single undo, and the
    // cursor returns to where the command was called.
    undo(app);
    EXPECT_EQ(shape(app), before);
    EXPECT_EQ(app.status, "Undid: new chapter");
    EXPECT_EQ(app.cursor, at(1, 1));
}

TEST_F(Chapters, NumbersOutOfOrderAreKept) {
    // 1, 2, 5 has a gap, so the numbers may be deliberate and the later ones are left alone. The
    // new chapter still follows the 1 before it, which leaves two headings reading "2". The status
    // tells the writer so.
    App app = make_app({para(K::Chapter, "1"), body("a"), para(K::Chapter, "2"), body("b"),
                        para(K::Chapter, "5"), body("c")});
    app.set_cursor(1, 1);
    new_chapter(app);
    EXPECT_EQ(text_of(app, 2), "2");
    EXPECT_EQ(text_of(app, 3), "2");
    EXPECT_EQ(text_of(app, 5), "5");
    EXPECT_EQ(app.status,
              "2 begun; the chapters after it keep their numbers, which weren't in order  ·  "
              "Start writing (↵)");
}

TEST_F(Chapters, WhereTheNewHeadingGoes) {
    struct Case {
        std::vector<Paragraph> paragraphs;
        Position cursor;
        Shape want;
        Position cursor_after;
        // How many paragraphs of the result the undo entry covers: 1 when an empty line turns into
        // the heading, 2 when the heading goes in before a paragraph, 3 when a paragraph is split
        // around it.
        std::size_t count;
    };
    const Case cases[] = {
        // On a heading: after the chapter's last text, in its first empty line.
        {{para(K::Chapter, "Chapter One"), body("text"), body(""), body("")},
         {0, 3},
         {{K::Chapter, "Chapter One"},
          {K::Body, "text"},
          {K::Chapter, "Chapter Two"},
          {K::Body, ""}},
         {2, 11},
         1},
        // At the start of a paragraph with text: before it.
        {{body("one"), body("two")},
         {1, 0},
         {{K::Body, "one"}, {K::Chapter, "Chapter One"}, {K::Body, "two"}},
         {1, 11},
         2},
        // In the middle: the paragraph is split, its second half keeping its kind.
        {{para(K::BlockQuote, "before after")},
         {0, 7},
         {{K::BlockQuote, "before "}, {K::Chapter, "Chapter One"}, {K::BlockQuote, "after"}},
         {1, 11},
         3},
        // An empty line becomes the heading.
        {{body("one"), body("")},
         {1, 0},
         {{K::Body, "one"}, {K::Chapter, "Chapter One"}},
         {1, 11},
         1},
    };
    for (const Case& c : cases) {
        App app = make_app(c.paragraphs);
        app.set_cursor(c.cursor.paragraph, c.cursor.offset);
        new_chapter(app);
        EXPECT_EQ(shape(app), c.want);
        EXPECT_EQ(app.cursor, c.cursor_after);
        EXPECT_EQ(app.undo_stack.back().count, c.count);
    }
}

TEST_F(Chapters, NewPoem) {
    App app = make_app({body("a line of verse")}, "poetry");
    app.set_cursor(0, 2);
    new_chapter(app);
    // Poems aren't numbered, so the heading starts empty with the cursor in it. In the middle of a
    // line the verse is split around it, and the undo entry covers all 3 paragraphs.
    EXPECT_EQ(shape(app), (Shape{{K::Body, "a "}, {K::Chapter, ""}, {K::Body, "line of verse"}}));
    EXPECT_EQ(app.cursor, at(1, 0));
    EXPECT_EQ(app.undo_stack.back().count, 3u);
    EXPECT_EQ(app.status, "A new poem: type its title  ·  Its first line (↵)");

    // An empty line becomes the heading whatever kind of verse line it was.
    App empty = make_app({body("verse"), para(K::VerseIndented, "")}, "poetry");
    empty.set_cursor(1, 0);
    new_chapter(empty);
    EXPECT_EQ(shape(empty), (Shape{{K::Body, "verse"}, {K::Chapter, ""}}));
}

TEST_F(Chapters, JournalEntryForTodayThenABreak) {
    App app = make_app({para(K::Chapter, "Monday, 2 March 2020"), body("Old news")}, "journal");
    new_chapter(app);
    // Worked out from the clock and the local offset, since the heading depends on the day the
    // test runs. An entry also gets an empty body paragraph, and the cursor goes there rather than
    // to the heading.
    const std::string today = date_heading(*unix_seconds_now(), local_utc_offset());
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, "Monday, 2 March 2020"},
                                 {K::Body, "Old news"},
                                 {K::Chapter, today},
                                 {K::Body, ""}}));
    EXPECT_EQ(app.cursor, at(3, 0));
    EXPECT_EQ(app.status, "Today's entry  ·  A title (↵ at the end of the date)");

    app.set_cursor(2, 0);  // on today's heading: the break goes after it
    new_chapter(app);
    // The journal already has an entry for today, so the same command gives a break and no second
    // date. It goes in at 3 and moves the empty paragraph to 4, which makes five.
    EXPECT_EQ(app.doc.paragraphs[3].kind, K::SceneBreak);
    EXPECT_EQ(app.status, "A break, printed as the small ornament between entries");
    EXPECT_EQ(app.doc.paragraphs.size(), 5u);
}

TEST_F(Chapters, ReadOnlyPieceRefusesEveryCommand) {
    // Each command has to make the read-only check itself before it touches anything: the text,
    // its own marks and the undo stack must all be as they were.
    for (void (*command)(App&) : {&new_chapter, &insert_scene_break, &new_scene, &new_crosshead}) {
        App app = make_app({body("Some text")});
        app.newer_format = true;
        app.anchor = Position{0, 0};
        app.set_cursor(0, 4);
        const Shape before = shape(app);
        command(app);
        EXPECT_EQ(shape(app), before);
        EXPECT_EQ(
            app.status,
            "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
        EXPECT_FALSE(app.new_chapter_mark);
        EXPECT_FALSE(app.crosshead_before_text);
        EXPECT_TRUE(app.undo_stack.empty());
    }
}

TEST_F(Chapters, SceneBreakAtTheCursor) {
    struct Case {
        std::vector<Paragraph> paragraphs;
        Position cursor;
        Shape want;
        Position cursor_after;
    };
    // In each case the cursor ends at the start of the paragraph after the break. An empty body
    // paragraph is added only when nothing follows to write in. Unlike a new chapter, the second
    // half of a split quotation becomes body text.
    const Case cases[] = {
        {{body("end")}, {0, 3}, {{K::Body, "end"}, {K::SceneBreak, ""}, {K::Body, ""}}, {2, 0}},
        {{body("end"), body("next")},
         {0, 3},
         {{K::Body, "end"}, {K::SceneBreak, ""}, {K::Body, "next"}},
         {2, 0}},
        {{body("start")}, {0, 0}, {{K::SceneBreak, ""}, {K::Body, "start"}}, {1, 0}},
        {{para(K::BlockQuote, "quoted words")},
         {0, 7},
         {{K::BlockQuote, "quoted "}, {K::SceneBreak, ""}, {K::Body, "words"}},
         {2, 0}},
        {{body(""), body("next")}, {0, 0}, {{K::SceneBreak, ""}, {K::Body, "next"}}, {1, 0}},
        {{body("")}, {0, 0}, {{K::SceneBreak, ""}, {K::Body, ""}}, {1, 0}},
    };
    for (const Case& c : cases) {
        App app = make_app(c.paragraphs);
        app.set_cursor(c.cursor.paragraph, c.cursor.offset);
        insert_scene_break(app);
        EXPECT_EQ(shape(app), c.want);
        EXPECT_EQ(app.cursor, c.cursor_after);
        EXPECT_EQ(app.status, "Scene break");
    }
}

TEST_F(Chapters, NewSceneInAScreenplay) {
    App app = make_app({para(K::Action, "He runs.")}, "bbc-screenplay");
    // The cursor is inside "He runs.", yet the action isn't split: the scene heading goes after
    // the whole paragraph.
    app.set_cursor(0, 2);
    new_scene(app);
    EXPECT_EQ(shape(app), (Shape{{K::Action, "He runs."}, {K::SceneHeading, ""}}));
    EXPECT_EQ(app.cursor, at(1, 0));
    EXPECT_EQ(app.status,
              "Scene heading: INT. or EXT., the place, - DAY or - NIGHT  ·  Action (↵ or ⇥)");
    app.set_cursor(1, 0);
    new_scene(app);  // an empty line becomes the heading
    EXPECT_EQ(app.doc.paragraphs.size(), 2u);
}

TEST_F(Chapters, CrossheadsInAnArticle) {
    struct Case {
        std::vector<Paragraph> paragraphs;
        Position cursor;
        Shape want;
        Position cursor_after;
        std::optional<std::size_t> before_text;
    };
    // Body text is split at the cursor, but a standfirst is left whole and the crosshead goes
    // after it. before_text is the crosshead's own index when the command put it in front of text,
    // and empty when no text follows it.
    const Case cases[] = {
        {{para(K::Standfirst, "draws you in")},
         {0, 5},
         {{K::Standfirst, "draws you in"}, {K::Crosshead, ""}},
         {1, 0},
         std::nullopt},
        {{body("one two")},
         {0, 4},
         {{K::Body, "one "}, {K::Crosshead, ""}, {K::Body, "two"}},
         {1, 0},
         1},
        {{body("text")}, {0, 0}, {{K::Crosshead, ""}, {K::Body, "text"}}, {0, 0}, 0},
        {{body("")}, {0, 0}, {{K::Crosshead, ""}}, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        App app = make_app(c.paragraphs, "article");
        // A leftover value, so that the cases expecting none show that the command clears it and
        // doesn't merely leave it unset.
        app.crosshead_before_text = 7;
        app.set_cursor(c.cursor.paragraph, c.cursor.offset);
        new_crosshead(app);
        EXPECT_EQ(shape(app), c.want);
        EXPECT_EQ(app.cursor, c.cursor_after);
        EXPECT_EQ(app.crosshead_before_text, c.before_text);
        EXPECT_EQ(app.status, "Crosshead: a few words to head the next part  ·  Carry on (↵)");
    }
}

TEST(RenumberChapterHeadings, RewritesOnlyWhatMovedKeepingStyles) {
    const std::vector<Paragraph> before = {para(K::Chapter, "Chapter One"), body("a"),
                                           para(K::Chapter, "Chapter Two")};
    std::vector<Paragraph> after = {para(K::Chapter, "Chapter One"),
                                    para(K::Chapter, "Chapter Two"), body("a"),
                                    para(K::Chapter, "Chapter Two: Storm")};
    // The number to rewrite lies across two runs of different style. The renumbered heading
    // becomes a single run with the flags of the first.
    after[3].runs = {qw::Run{"Chapter ", true, false, false},
                     qw::Run{"Two: Storm", false, true, false}};
    // The earlier list is there to show whether the numbers were in order before the edit; only
    // the later list is changed. Here the second "Chapter Two" becomes Three and keeps its title.
    // The result says whether any heading was rewritten.
    EXPECT_TRUE(renumber_chapter_headings(before, after));
    EXPECT_EQ(after[1].text(), "Chapter Two");
    ASSERT_EQ(after[3].runs.size(), 1u);
    EXPECT_EQ(after[3].runs[0], (qw::Run{"Chapter Three: Storm", true, false, false}));
    EXPECT_FALSE(renumber_chapter_headings(before, after));  // already in order

    // 1, 3 wasn't in order to begin with, so nothing is rewritten, even though the edit has left
    // two headings reading "1".
    const std::vector<Paragraph> gapped = {para(K::Chapter, "1"), para(K::Chapter, "3")};
    std::vector<Paragraph> moved = {para(K::Chapter, "1"), para(K::Chapter, "1"),
                                    para(K::Chapter, "3")};
    EXPECT_FALSE(renumber_chapter_headings(gapped, moved));
    EXPECT_EQ(moved[1].text(), "1");
    std::vector<Paragraph> none;
    EXPECT_FALSE(renumber_chapter_headings({}, none));
}

// The whole novel: a new chapter after the first renumbers the sixty after it, and one undo
// gives the sixty-one back.
TEST_F(Chapters, ANewChapterInTheNovelRenumbersTheRest) {
    App app(import_text(test::read_file(QW_NOVEL_PATH)), std::nullopt);
    // Holds the app by reference, so each call reads the headings as they are at that moment:
    // before, after the command and after undo.
    const auto headings = [&app] {
        std::vector<std::string> out;
        for (const Paragraph& p : app.doc.paragraphs)
            if (p.kind == K::Chapter) out.push_back(p.text());
        return out;
    };
    const auto numbered = [](std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 1; i <= n; ++i) out.push_back(fmt::format("Chapter {}", i));
        return out;
    };
    // Must hold before the search below, which has no bound of its own and stops only when it has
    // found two chapters.
    ASSERT_EQ(headings(), numbered(61));
    const std::vector<Paragraph> before = app.doc.paragraphs;
    std::vector<std::size_t> at;  // where the first two chapters begin
    for (std::size_t i = 0; at.size() < 2; ++i)
        if (app.doc.paragraphs[i].kind == K::Chapter) at.push_back(i);
    const std::size_t second = at[1];
    // The end of the last paragraph of chapter 1, so the new heading lands at the index the old
    // Chapter 2 had.
    app.set_cursor(second - 1, app.paragraph_len(second - 1));

    new_chapter(app);
    EXPECT_EQ(headings(), numbered(62));
    EXPECT_EQ(text_of(app, second), "Chapter 2");
    undo(app);
    EXPECT_EQ(headings(), numbered(61));
    // Compares whole paragraphs and not only headings, so a change of style or of body text left
    // behind by undo would show.
    EXPECT_EQ(app.doc.paragraphs, before);
}

}  // namespace
}  // namespace qw
