// The outline: its entries and labels by paragraph kind and preset, zooming and folding, the
// choice at the cursor, the rebuild after an undo, and moving an entry with all in it.
#include "qw/tools/outline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "edit_fixture.hpp"
#include "qw/edit/protocol.hpp"

namespace qw {

// GoogleTest finds this by the argument's namespace, so it stands in qw and outside the unnamed
// namespace. The order is that of the braces in RangesAndTargets: label, first paragraph, end,
// target, level. The level is turned into an int because an eight-bit number would print as a
// character.
inline void PrintTo(const OutlineEntry& e, std::ostream* os) {
    *os << "{\"" << e.label << "\", " << e.paragraph << ", " << e.end << ", " << e.target << ", "
        << int(e.level) << "}";
}

namespace {

using test::at;
using test::body;
using test::make_app;
using test::para;
using test::Shape;
using test::shape;
using K = ParagraphKind;

// (label, level) of each entry.
using Rows = std::vector<std::pair<std::string, int>>;

// Ranges and targets are left out, so the label tables below don't depend on them.
Rows rows_of(const Outline& outline) {
    Rows rows;
    for (const OutlineEntry& e : outline.entries) rows.emplace_back(e.label, e.level);
    return rows;
}

std::vector<Paragraph> paragraphs_of(const Shape& piece) {
    std::vector<Paragraph> out;
    for (const auto& [kind, text] : piece) out.push_back(para(kind, text));
    return out;
}

// Tests either take a copy of the outline from built and change it freely, or leave it in the App
// and go through move, which replaces it. A copy doesn't follow later changes to the piece.
class OutlineTest : public test::EditorTest {
  protected:
    // The piece's outline, built with the cursor at the start.
    static Outline built(App& app) {
        app.build_outline();
        EXPECT_TRUE(app.outline);
        EXPECT_TRUE(app.screen.is<Screen::Outline>());
        // If nothing was built, an empty outline comes back and the expectations above have
        // already failed, instead of an empty optional being read.
        return app.outline.value_or(Outline{});
    }
    static std::size_t entry_labelled(const Outline& outline, std::string_view label) {
        for (std::size_t k = 0; k < outline.entries.size(); ++k)
            if (outline.entries[k].label == label) return k;
        // A missing label fails the test but lets it run on with entry 0, so the first failure
        // reported is the one to read.
        ADD_FAILURE() << "no entry " << label;
        return 0;
    }
    // Moves the entry of that label as the keys would: the outline taken out of the App first.
    static void move(App& app, std::string_view label, bool up) {
        // A move uses up the App's outline, and move_outline_entry puts a new one back with the
        // choice on the moved entry. A test that moves twice can therefore read app.outline in
        // between, but must not hold on to a reference into the old one.
        ASSERT_TRUE(app.outline);
        Outline outline = std::move(*app.outline);
        app.outline.reset();
        outline.chosen = entry_labelled(outline, label);
        move_outline_entry(app, std::move(outline), up);
    }
};

TEST_F(OutlineTest, EntriesAndLabelsByKind) {
    // The same kinds can give other rows under another preset: a character's name and speech form
    // an exchange in a screenplay but two plain paragraphs in a book, which is why the preset is
    // part of the case.
    struct Case {
        std::string_view name;
        std::string_view preset;
        Shape piece;
        Rows rows;
    };
    // Levels as the rows show them: 0 for parts and journal months, 1 for chapters, 2 for sections
    // and scenes, 3 for screenplay exchanges and action, 4 for paragraphs and the speeches in an
    // exchange. The opening pages are at 1, or at 0 once the piece has a part. Level 3 is missing
    // from a book, so levels can have gaps.
    const std::vector<Case> cases = {
        {"text before the first chapter",
         "demy",
         {{K::Body, "x"}, {K::Chapter, "Chapter One"}, {K::Body, "y"}},
         {{"Opening pages", 1}, {"¶ x", 4}, {"Chapter One", 1}, {"¶ y", 4}}},
        {"with parts the opening pages are at the top level",
         "demy",
         {{K::Body, "x"}, {K::Chapter, "Prologue"}, {K::Part, "Part One"}, {K::Chapter, "One"}},
         {{"Opening pages", 0}, {"¶ x", 4}, {"Prologue", 1}, {"Part One", 0}, {"One", 1}}},
        {"headings and their numbers",
         "demy",
         {{K::Chapter, "Chapter XIV: The Storm"},
          {K::Part, "Part II"},
          {K::Chapter, "Chapter I"},
          {K::Chapter, "Chapter 14"},
          {K::Chapter, "Chapter Fourteen"},
          {K::Chapter, "I, Robot"},
          {K::Crosshead, "Book XII"},
          {K::Chapter, ""}},
         {{"Chapter XIV: The Storm (14)", 1},
          {"Part II (2)", 0},
          {"Chapter I (1)", 1},
          {"Chapter 14", 1},
          {"Chapter Fourteen", 1},
          {"I, Robot", 1},
          {"Book XII (12)", 1},
          {"(untitled)", 1}}},
        {"a long paragraph is cut, a short one shown whole",
         "demy",
         {{K::Body, std::string(41, 'a') + "       " + std::string(12, 'b')},
          {K::Body, std::string(47, 'c') + "é"},
          {K::Body, ""}},
         {{"The whole book", 1},
          {"¶ " + std::string(41, 'a') + "…", 4},
          {"¶ " + std::string(47, 'c') + "é", 4}}},
        {"screenplay exchanges",
         "bbc-screenplay",
         {{K::Character, "JOHN"},
          {K::Parenthetical, "(quietly)"},
          {K::Dialogue, "Hello."},
          {K::Character, "mary (V.O.)"},
          {K::Dialogue, "Hi."},
          {K::Action, "They part."},
          {K::Character, "JOHN"},
          {K::Character, "MARY"},
          {K::Dialogue, "Yes."},
          {K::Character, "JOHN"},
          {K::Transition, "CUT TO:"},
          {K::Character, "ANNA"},
          {K::Dialogue, "Alone."}},
         {{"The whole script", 1},
          {"JOHN, MARY · 2 speeches", 3},
          {"JOHN: Hello.", 4},
          {"MARY: Hi.", 4},
          {"They part.", 3},
          {"JOHN, MARY · 3 speeches", 3},
          {"JOHN: ", 4},
          {"MARY: Yes.", 4},
          {"JOHN: ", 4},
          {"ANNA: Alone.", 3}}},
        {"scene headings",
         "bbc-screenplay",
         {{K::SceneHeading, "A"},
          {K::SceneHeading, "int. kitchen - day "},
          {K::SceneHeading, "  "},
          {K::Action, "Steam."},
          {K::SceneHeading, ""},
          {K::Action, ""}},
         {{"The whole script", 1},
          {"1. A", 2},
          {"2. INT. KITCHEN - DAY", 2},
          {"(untitled scene)", 2},
          {"Steam.", 3}}},
        {"an empty scene heading with text after it, one of blanks at the end",
         "bbc-screenplay",
         {{K::SceneHeading, ""}, {K::Action, "Dark."}, {K::SceneHeading, " "}},
         {{"The whole script", 1}, {"(untitled scene)", 2}, {"Dark.", 3}, {"(untitled scene)", 2}}},
        {"screenplay kinds outside a screenplay are paragraphs",
         "demy",
         {{K::Character, "JOHN"}, {K::Dialogue, "Hello."}},
         {{"The whole book", 1}, {"¶ JOHN", 4}, {"¶ Hello.", 4}}},
        {"journal months and entries",
         "journal",
         {{K::Chapter, "Monday, 3 March 2025: A walk"},
          {K::Chapter, "Tuesday, 4 March 2025"},
          {K::Body, "Rain all day"},
          {K::Chapter, "Tue 1st Apr 2025"},
          {K::Chapter, "Notes"},
          {K::Chapter, "Wednesday, 2 April 2025:   "},
          {K::SceneBreak, ""},
          {K::Body, "Later"}},
         {{"March 2025", 0},
          {"Monday 3  A walk", 1},
          {"Tuesday 4  Rain all day", 1},
          {"¶ Rain all day", 4},
          {"April 2025", 0},
          {"Tue 1", 1},
          {"Notes", 1},
          {"Wednesday 2  Later", 1},
          {"⁂ Later", 2},
          {"¶ Later", 4}}},
        {"a chapter with two scene breaks",
         "demy",
         {{K::Chapter, "Chapter One"},
          {K::Body, "a"},
          {K::SceneBreak, "*"},
          {K::Body, "b"},
          {K::SceneBreak, "*"},
          {K::Chapter, "Chapter Two"}},
         {{"Chapter One", 1},
          {"⁂ a", 2},
          {"¶ a", 4},
          {"⁂ b", 2},
          {"¶ b", 4},
          {"⁂ *", 2},
          {"Chapter Two", 1}}},
        {"a break right after the heading gives no opening section",
         "demy",
         {{K::Chapter, "Chapter One"}, {K::SceneBreak, ""}, {K::Body, "x"}},
         {{"Chapter One", 1}, {"⁂ x", 2}, {"¶ x", 4}}},
    };
    // Blanks before a cut are dropped: 41 letters and 7 blanks fill the 48 characters, and the
    // label ends "a…" with no gap. Speeches are counted by their names, so JOHN, MARY, JOHN makes
    // three although JOHN says nothing. Paragraphs with no text get no entry.
    for (const Case& c : cases) {
        App app = make_app(paragraphs_of(c.piece), c.preset);
        EXPECT_EQ(rows_of(built(app)), c.rows) << c.name;
    }
}

TEST_F(OutlineTest, RangesAndTargets) {
    // A range is half open and runs to the next entry at the same or a higher level. The opening
    // pages are at the part's level here, so they reach from 0 to 4 and take in Chapter One,
    // rather than ending at paragraph 1.
    App app = make_app({body("x"), para(K::Chapter, "Chapter One"), para(K::SceneBreak, ""),
                        body("y"), para(K::Part, "Part One"), para(K::Chapter, "Chapter Two")},
                       "demy");
    const Outline outline = built(app);
    // Chapter One starts at 1 but its target is 3: a break directly follows the heading, and the
    // target is the text after that break. Part One has a chapter after it and keeps its own
    // heading, 4, as its target.
    const std::vector<OutlineEntry> expected = {
        {"Opening pages", 0, 4, 0, 0}, {"¶ x", 0, 1, 0, 4}, {"Chapter One", 1, 4, 3, 1},
        {"⁂ y", 2, 4, 3, 2},           {"¶ y", 3, 4, 3, 4}, {"Part One", 4, 6, 4, 0},
        {"Chapter Two", 5, 6, 5, 1},
    };
    EXPECT_EQ(outline.entries, expected);
    // The levels in use, in rising order, with 3 left out because nothing here has it. Depth
    // counts places in this list and is not a level itself: a depth of 3 would show levels 0, 1
    // and 2.
    EXPECT_EQ(outline.levels, (std::vector<std::uint8_t>{0, 1, 2, 4}));
    EXPECT_TRUE(outline.has_lead_entry);
}

TEST_F(OutlineTest, TheLeadEntryOfAWholeBookIsOpenOverTheCursorsEntry) {
    // A title that is missing or made of blanks gives the standard name, and any other title is
    // used as it is.
    for (const auto& [title, label] :
         {std::pair<std::optional<std::string>, std::string>{std::nullopt, "The whole book"},
          {"  ", "The whole book"},
          {"My Book", "My Book"}}) {
        App app = make_app({body("Hello")}, "demy");
        if (title) app.doc.metadata["title"] = *title;
        const Outline outline = built(app);
        EXPECT_EQ(rows_of(outline), (Rows{{label, 1}, {"¶ Hello", 4}}));
        EXPECT_EQ(outline.depth, 1u);
        // Depth 1 alone would show one row. The lead entry is opened as well because the cursor's
        // own entry lies under it, and a choice that isn't shown would be lost.
        EXPECT_EQ(outline.open, (std::vector<bool>{true, false}));
        EXPECT_EQ(outline.chosen, 1u);
        EXPECT_EQ(outline.visible_rows(), (std::vector<std::size_t>{0, 1}));
        EXPECT_TRUE(outline.has_lead_entry);
        EXPECT_EQ(outline.return_to, at(0, 0));
        EXPECT_TRUE(outline.page_digits.empty());
        EXPECT_EQ(outline.scroll_top, 0u);
    }
}

TEST_F(OutlineTest, OpeningPagesAreNeverOpenedByZooming) {
    // The entries are 0 the opening pages, 1 "¶ x", 2 Chapter One and 3 "¶ y".
    App app = make_app({body("x"), para(K::Chapter, "Chapter One"), body("y")}, "demy");
    app.set_cursor(2, 0);
    Outline outline = built(app);
    EXPECT_EQ(outline.chosen, 3u);
    for (std::size_t depth : {1u, 2u, 5u}) {
        outline.set_depth(depth);
        EXPECT_FALSE(outline.open[0]) << depth;
    }
    // There are two levels, 1 and 4, so the asked depth of 5 is held to 2.
    EXPECT_EQ(outline.depth, 2u);
    // Entry 1 stays out even at full depth, while the paragraph of Chapter One is shown.
    EXPECT_EQ(outline.visible_rows(), (std::vector<std::size_t>{0, 2, 3}));

    app.set_cursor(0, 0);  // the cursor in the opening pages leaves them closed too
    outline = built(app);
    // The cursor is on paragraph 0, whose own entry is 1, but a folded entry can't be the choice,
    // so it goes to the one above.
    EXPECT_EQ(outline.chosen, 0u) << "¶ x is hidden under the closed opening pages";
    EXPECT_EQ(outline.open, (std::vector<bool>{false, false, false, false}));
}

TEST_F(OutlineTest, TheCursorChoosesTheNearestEntryBeforeIt) {
    // The two empty paragraphs get no entries, so the cursor is put on a paragraph the outline
    // doesn't list.
    App app = make_app({para(K::Chapter, "Chapter One"), body(""), body(""), body("a"),
                        para(K::Chapter, "Chapter Two")},
                       "demy");
    app.set_cursor(2, 0);
    Outline outline = built(app);
    EXPECT_EQ(outline.entries[outline.chosen].label, "Chapter One");
    // The choice is rounded back to an entry, but the place to return to is the exact cursor, so
    // leaving without a choice loses nothing.
    EXPECT_EQ(outline.return_to, at(2, 0));
    EXPECT_TRUE(outline.open[0]) << "the cursor's chapter is open";
    app.set_cursor(3, 0);
    outline = built(app);
    EXPECT_EQ(outline.entries[outline.chosen].label, "¶ a");
    EXPECT_EQ(outline.visible_rows(), (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(OutlineTest, DepthFoldingAndTheHiddenChoice) {
    // The entries are 0 Part One, 1 "One", 2 "¶ a", 3 "Two" and 4 "¶ b".
    App app = make_app({para(K::Part, "Part One"), para(K::Chapter, "One"), body("a"),
                        para(K::Chapter, "Two"), body("b")},
                       "demy");
    Outline outline = built(app);
    ASSERT_EQ(outline.levels, (std::vector<std::uint8_t>{0, 1, 4}));
    // With parts the outline starts one step deeper, so that the chapters are in sight and not
    // just the parts.
    EXPECT_EQ(outline.depth, 2u);
    outline.set_depth(0);
    EXPECT_EQ(outline.depth, 1u);
    EXPECT_EQ(outline.visible_rows(), (std::vector<std::size_t>{0}));
    outline.set_depth(9);
    EXPECT_EQ(outline.depth, 3u);
    // Entries with nothing under them are never marked open, so full depth leaves the two
    // paragraphs false.
    EXPECT_EQ(outline.open, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(outline.visible_rows(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));

    outline.chosen = 4;  // ¶ b, then Part One folded by hand
    outline.open[0] = false;
    outline.keep_choice_visible();
    // Folding the part hides entries 1 to 4, and the choice goes back past them to the part
    // itself.
    EXPECT_EQ(outline.chosen, 0u);
    outline.set_depth(2);
    EXPECT_EQ(outline.visible_rows(), (std::vector<std::size_t>{0, 1, 3}));
    outline.chosen = 4;
    outline.keep_choice_visible();
    // At depth 2 the rows are 0, 1 and 3, so from 4 the nearest one before is 3.
    EXPECT_EQ(outline.chosen, 3u) << "the last shown entry before it";

    EXPECT_EQ(outline.parent_of(0), std::nullopt);
    EXPECT_EQ(outline.parent_of(2), 1u);
    // The parent is found by level and not by position: entry 2 comes just before 3 but is deeper,
    // and entry 1 is at the same level, so the search goes on to 0.
    EXPECT_EQ(outline.parent_of(3), 0u);
}

TEST_F(OutlineTest, NothingToOutline) {
    App app = make_app({body(""), body("")}, "demy");
    app.build_outline();
    // A piece of empty paragraphs leaves app.outline unset and the writing screen in place, so a
    // caller has to check it before use.
    EXPECT_FALSE(app.outline);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.status, "Nothing to outline yet  ·  New chapter (Ctrl+Enter)");
}

TEST_F(OutlineTest, RebuildAfterUndoKeepsTheDepthAndTheChoice) {
    App app = make_app(
        {para(K::Chapter, "Chapter One"), body("a"), para(K::Chapter, "Chapter Two"), body("b")},
        "demy");
    app.put_entry_heading("Chapter Three");
    app.build_outline();
    ASSERT_EQ(app.outline->entries.back().label, "Chapter Three");
    app.outline->set_depth(1);
    // The choice is on entry 4, the new heading, which the undo is about to take away.
    app.outline->chosen = app.outline->entries.size() - 1;
    undo(app);
    // Entries hold paragraph numbers, and those can be wrong after an undo, so the outline has to
    // be made again before it is used.
    app.rebuild_outline();
    ASSERT_TRUE(app.outline);
    const Outline& outline = *app.outline;
    EXPECT_EQ(rows_of(outline),
              (Rows{{"Chapter One", 1}, {"¶ a", 4}, {"Chapter Two", 1}, {"¶ b", 4}}));
    EXPECT_EQ(outline.depth, 1u);
    // Old choice 4 with four entries left becomes 3, the last index.
    EXPECT_EQ(outline.chosen, 3u) << "clamped to the last entry";
    EXPECT_EQ(outline.open, (std::vector<bool>{false, false, true, false}))
        << "the choice's chapter opened";

    // The second piece loses its text altogether in the undo. The rebuild then has no entries to
    // show and must go back to writing, not keep the earlier list.
    App typed = make_app({body("")}, "demy");
    test::type_text(typed, "Hello");
    typed.build_outline();
    undo(typed);
    typed.rebuild_outline();
    EXPECT_FALSE(typed.outline) << "no outline of the old paragraphs stays";
    EXPECT_TRUE(typed.screen.is<Screen::Writing>());
}

TEST_F(OutlineTest, LabelHelpers) {
    EXPECT_EQ(clip_label(std::string(48, 'x')), std::string(48, 'x'));
    EXPECT_EQ(clip_label(std::string(49, 'x')), std::string(48, 'x') + "…");
    std::string accents;
    // Each é is two bytes, so this string is 96 bytes long but still 48 characters and has to pass
    // uncut.
    for (int i = 0; i < 48; ++i) accents += "é";
    EXPECT_EQ(clip_label(accents), accents) << "characters, not bytes";
    EXPECT_EQ(clip_label(accents + "é"), accents + "…");
    EXPECT_EQ(clip_label(""), "");
    // A Roman numeral after a word such as Chapter or Part gets its value in brackets, in small
    // letters too: x is 10 and iv is 4, so 14. The heading's own capitals and blanks are kept.
    EXPECT_EQ(outline_heading_label("CHAPTER xiv"), "CHAPTER xiv (14)");
    EXPECT_EQ(outline_heading_label("Part   V"), "Part   V (5)");
    EXPECT_EQ(outline_heading_label("V for Vendetta"), "V for Vendetta");
}

// Moving chapters and scenes with everything in them.

TEST_F(OutlineTest, MovingAChapterUpSwapsItAndRenumbers) {
    // The chapters cover paragraphs 0 to 1, 2 to 3 and 4 to 5, so moving the second one up swaps
    // the first two pairs.
    App app = make_app({para(K::Chapter, "Chapter One"), body("a"), para(K::Chapter, "Chapter Two"),
                        body("b"), para(K::Chapter, "Chapter Three"), body("c")},
                       "demy");
    app.set_cursor(5, 1);
    app.build_outline();
    move(app, "Chapter Two", true);
    // The headings read the same as before and just the text has changed places: the moved heading
    // comes first and is renumbered to One, and the other becomes Two.
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, "Chapter One"},
                                 {K::Body, "b"},
                                 {K::Chapter, "Chapter Two"},
                                 {K::Body, "a"},
                                 {K::Chapter, "Chapter Three"},
                                 {K::Body, "c"}}));
    // The message names the chapter as it was before renumbering, since that is the name the
    // writer chose it by.
    EXPECT_EQ(app.status, "Moved Chapter Two and renumbered the chapters  ·  Put it back (Ctrl+Z)");
    EXPECT_EQ(app.cursor, at(0, 0));
    ASSERT_TRUE(app.outline);
    EXPECT_EQ(app.outline->chosen, 0u) << "the moved chapter, at its new place";
    // The cursor was in the third chapter, outside the two that swapped, so its place stays as it
    // was.
    EXPECT_EQ(app.outline->return_to, at(5, 1));
    EXPECT_TRUE(app.modified);
    // The move and the new numbers are one step, so a single undo has to bring back both the order
    // and the headings.
    EXPECT_EQ(app.undo_stack.size(), 1u);
    undo(app);
    EXPECT_EQ(test::texts(app), (std::vector<std::string>{"Chapter One", "a", "Chapter Two", "b",
                                                          "Chapter Three", "c"}));
}

TEST_F(OutlineTest, MovingDownAndTheCursorToReturnTo) {
    App app = make_app({para(K::Chapter, "Into the woods"), body("a"), body("a2"),
                        para(K::Chapter, "Out again"), body("b")},
                       "demy");
    app.set_cursor(2, 1);
    app.build_outline();
    move(app, "Into the woods", false);
    EXPECT_EQ(test::texts(app),
              (std::vector<std::string>{"Out again", "b", "Into the woods", "a", "a2"}));
    // These headings carry no number, so the message says nothing of renumbering.
    EXPECT_EQ(app.status, "Moved Into the woods  ·  Put it back (Ctrl+Z)");
    EXPECT_EQ(app.cursor, at(2, 0));
    EXPECT_EQ(app.outline->entries[app.outline->chosen].label, "Into the woods");
    // The moved block is three long and passes two paragraphs: its start goes from 0 to 2, and the
    // cursor's paragraph from 2 to 4 with the same column.
    EXPECT_EQ(app.outline->return_to, at(4, 1)) << "with its paragraph";
}

TEST_F(OutlineTest, MovingAScenesSectionLeavesTheBreaksInPlace) {
    // The first section has no break of its own, while the others start with one. If breaks moved
    // with their text, a break would land right under the heading and two sections would run
    // together.
    App app = make_app({para(K::Chapter, "Chapter One"), body("x"), para(K::SceneBreak, "*"),
                        body("y"), para(K::SceneBreak, "#"), body("z")},
                       "demy");
    app.set_cursor(3, 0);
    app.build_outline();
    app.outline->set_depth(2);
    move(app, "⁂ y", true);
    // The texts at 1 and 3 change places while "*" and "#" stay at 2 and 4.
    EXPECT_EQ(shape(app), (Shape{{K::Chapter, "Chapter One"},
                                 {K::Body, "y"},
                                 {K::SceneBreak, "*"},
                                 {K::Body, "x"},
                                 {K::SceneBreak, "#"},
                                 {K::Body, "z"}}));
    // The name in the message is the label without its section mark.
    EXPECT_EQ(app.status, "Moved y  ·  Put it back (Ctrl+Z)");
    // The cursor was in "y" at 3 and follows it to 1.
    EXPECT_EQ(app.outline->return_to, at(1, 0));
    EXPECT_EQ(app.outline->depth, 2u);
    EXPECT_EQ(app.outline->entries[app.outline->chosen].label, "⁂ y");

    move(app, "⁂ z", true);  // a break's section past the break before it
    // The choice and the one before it both start with a break this time: "z" from 5 and "x" from
    // 3 swap, and "y" at 1 is left alone.
    EXPECT_EQ(test::texts(app), (std::vector<std::string>{"Chapter One", "y", "*", "z", "#", "x"}));
    EXPECT_EQ(app.outline->return_to, at(1, 0));
}

TEST_F(OutlineTest, MovesThatCantGoFurther) {
    App app = make_app({body("Opening"), para(K::Chapter, "Chapter One"), body("x"),
                        para(K::SceneBreak, ""), body("y"), para(K::Chapter, "Chapter Two")},
                       "demy");
    struct Case {
        std::string_view label;
        bool up;
    };
    // An entry can't leave what holds it: "⁂ x" is the first section of its chapter and "⁂ y" the
    // last, so neither goes into a neighbour. The opening pages have no place to go, and Chapter
    // One can't pass above them.
    for (const Case& c :
         {Case{"Opening pages", false}, Case{"Chapter One", true}, Case{"⁂ x", true},
          Case{"⁂ y", false}, Case{"Chapter Two", false}, Case{"¶ x", true}}) {
        // The outline is built again for each case so that the one before it leaves no choice or
        // folding behind.
        app.build_outline();
        const Outline before = *app.outline;
        const Shape piece = shape(app);
        move(app, c.label, c.up);
        EXPECT_EQ(app.status, "It can't go further that way") << c.label;
        EXPECT_EQ(shape(app), piece);
        ASSERT_TRUE(app.outline);
        // A refused move still has to give the outline back as it was, with the choice on the
        // entry that was tried.
        EXPECT_EQ(app.outline->entries, before.entries);
        EXPECT_EQ(app.outline->chosen, entry_labelled(before, c.label));
    }
    // No refused move may leave a step on the undo stack, or Ctrl+Z would seem to do nothing.
    EXPECT_TRUE(app.undo_stack.empty());
}

TEST_F(OutlineTest, AReadOnlyPieceRefusesTheMove) {
    App app = make_app({para(K::Chapter, "One"), para(K::Chapter, "Two")}, "demy");
    // A piece in a newer format can be read and outlined, but the move has to be refused before
    // any paragraph changes.
    app.newer_format = true;
    app.build_outline();
    move(app, "Two", true);
    EXPECT_EQ(app.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
    EXPECT_EQ(test::texts(app), (std::vector<std::string>{"One", "Two"}));
    // The move took the outline out of the App, so it must be put back on this path too.
    EXPECT_TRUE(app.outline);
    EXPECT_EQ(app.outline->entries[app.outline->chosen].label, "Two");
}

TEST_F(OutlineTest, ARenumberedHeadingKeepsTheCursorToReturnToOnACharacter) {
    App app =
        make_app({para(K::Chapter, "Chapter Nine: Été"), para(K::Chapter, "Chapter Ten")}, "demy");
    // Columns are bytes. "Chapter Nine: " is 14 bytes, É takes 14 and 15, t is 16, and so 17 is
    // the start of the last é.
    app.set_cursor(0, 17);
    app.build_outline();
    move(app, "Chapter Ten", true);
    EXPECT_EQ(test::texts(app), (std::vector<std::string>{"Chapter Nine", "Chapter Ten: Été"}));
    // "Ten" is one byte shorter than "Nine", so the last é now covers 16 and 17. Keeping 17 would
    // split it, and the column goes back to its first byte.
    EXPECT_EQ(app.outline->return_to, at(1, 16)) << "17 would fall inside the é";
}

TEST_F(OutlineTest, AnEmptySectionMovedToTheEndLeavesTheCursorInThePiece) {
    // Both breaks have nothing after them, so the two sections that swap are empty and the text of
    // the piece comes out unchanged.
    App app = make_app({para(K::Chapter, "Chapter One"), body("x"), para(K::SceneBreak, "*"),
                        para(K::SceneBreak, "#")},
                       "demy");
    app.build_outline();
    move(app, "⁂ *", false);
    EXPECT_EQ(test::texts(app), (std::vector<std::string>{"Chapter One", "x", "*", "#"}));
    EXPECT_EQ(app.status, "Moved *  ·  Put it back (Ctrl+Z)");
    // The start of an empty section at the end would be paragraph 4, one past the last, so the
    // cursor is held at 3.
    EXPECT_EQ(app.cursor, at(3, 0));
}

// Random pieces: entries stay in document order with sound ranges, and every move keeps the
// paragraphs (with headings that carry no number) and undoes exactly.
TEST_F(OutlineTest, SoakOfRandomPieces) {
    const std::vector<K> kinds = {K::Body,         K::Part,       K::Chapter,    K::SceneBreak,
                                  K::SceneHeading, K::Action,     K::Character,  K::Parenthetical,
                                  K::Dialogue,     K::Transition, K::BlockQuote, K::Crosshead,
                                  K::LetterDate};
    // Dates and blank texts are included so that the journal's months and the untitled labels come
    // up as well.
    const std::vector<std::string> dated = {"",
                                            "  ",
                                            "x",
                                            "Monday, 3 March 2025",
                                            "Tue 4 mar 2025: Rain",
                                            "JOHN (V.O.)",
                                            "Été",
                                            std::string(60, 'w')};
    // None of these texts holds a number or a date, so renumbering can't change a heading, and
    // comparing the paragraphs before and after a move is fair.
    const std::vector<std::string> plain = {
        "", "  ", "x", "Notes", "Été", "JOHN (V.O.)", std::string(50, 'w')};
    // The fixed seed repeats the same pieces from run to run, so the round printed with a failure
    // can be found again.
    std::mt19937 random(38);
    auto piece_of = [&](const std::vector<std::string>& texts) {
        // From 1 to 10 paragraphs: a piece is never without one, and the choice of a cursor
        // paragraph below divides by that count.
        std::vector<Paragraph> paragraphs(1 + random() % 10);
        for (Paragraph& p : paragraphs)
            p = para(kinds[random() % kinds.size()], texts[random() % texts.size()]);
        return paragraphs;
    };
    auto check_entries = [](const App& app, std::size_t round) {
        // No outline is a proper result for a piece with nothing but empty text.
        if (!app.outline) return;
        const auto& entries = app.outline->entries;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            EXPECT_LE(entries[k].paragraph, entries[k].end) << round;
            // An end may equal the number of paragraphs, as it is one past the last. The target
            // below may not, because the cursor is put there.
            EXPECT_LE(entries[k].end, app.doc.paragraphs.size()) << round;
            EXPECT_LT(entries[k].target, app.doc.paragraphs.size()) << round;
            if (k > 0) {
                // Equal starts are allowed: the opening pages and their first paragraph both begin
                // at 0.
                EXPECT_LE(entries[k - 1].paragraph, entries[k].paragraph) << round;
            }
        }
    };
    for (std::string_view preset : {"demy", "bbc-screenplay", "journal"}) {
        App app = make_app({body("")}, preset);
        for (std::size_t round = 0; round < 1500; ++round) {
            app.doc.paragraphs = piece_of(dated);
            app.cursor = {random() % app.doc.paragraphs.size(), 0};
            // The paragraphs were replaced behind the outline's back, so the old one is dropped
            // before a new one is built.
            app.outline.reset();
            app.build_outline();
            check_entries(app, round);
        }
        for (std::size_t round = 0; round < 60; ++round) {
            app.doc.paragraphs = piece_of(plain);
            app.cursor = {0, 0};
            // The steps on the stack belong to the piece of the round before and must not be
            // undone into this one.
            app.undo_stack.clear();
            app.outline.reset();
            app.build_outline();
            if (!app.outline) continue;
            const Shape before = shape(app);
            Shape sorted = before;
            // A move may change the order but not lose, double or alter a paragraph, so the sorted
            // lists of kind and text have to match.
            std::ranges::sort(sorted);
            const std::size_t count = app.outline->entries.size();
            for (std::size_t k = 0; k < count; ++k) {
                for (bool up : {true, false}) {
                    // A copy is moved away because the App's own outline has to be empty during
                    // the call, as it is when the keys do it.
                    Outline outline = *app.outline;
                    outline.chosen = k;
                    app.outline.reset();
                    move_outline_entry(app, std::move(outline), up);
                    ASSERT_TRUE(app.outline);
                    check_entries(app, round);
                    // A refused move leaves the piece and its entries alone, so there is nothing
                    // to undo and the next try can go on from the same outline.
                    if (!app.status->starts_with("Moved")) continue;
                    Shape after = shape(app);
                    std::ranges::sort(after);
                    EXPECT_EQ(after, sorted) << preset << " " << round << " " << k << " " << up;
                    undo(app);
                    EXPECT_EQ(shape(app), before) << preset << " " << round;
                    // The outline left by the move describes the moved order, so it is built again
                    // for the piece as undone.
                    app.outline.reset();
                    app.build_outline();
                    // The same count shows the undo brought the same entries back, and it keeps k
                    // a valid index for the rest of the loop.
                    ASSERT_EQ(app.outline->entries.size(), count);
                }
            }
        }
    }
}

}  // namespace
}  // namespace qw
