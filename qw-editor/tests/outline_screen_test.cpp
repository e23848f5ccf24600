// The outline screen: its rows, scrolling and footer, and its keys: choosing, folding, typed page
// numbers, going to an entry, moving one with the keys and leaving.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "qw/tools/outline.hpp"
#include "qw/unicode.hpp"
#include "qw/view/compose.hpp"

namespace qw {
namespace {

using test::at;
using test::body;
using test::make_app;
using test::para;
using K = ParagraphKind;

// The tests share a builder that makes a piece and its outline at once, so they can set the choice
// or press keys straight away. Key presses go to outline_key directly, with no terminal in
// between.
class OutlineScreen : public test::EditorTest {
  protected:
    static Key ch(char32_t c) { return Key::typed(c); }
    static Key key(Key::Tag tag) { return Key::plain(tag); }

    // A piece of `chapters` chapters of one short paragraph each.
    static App chapters(std::size_t count, const char* preset = "demy") {
        // Headings and text alternate, so chapter n has its heading at paragraph 2(n - 1) and its
        // text right after it: Chapter 2 is at 2 and 3, and three chapters fill paragraphs 0 to 5.
        std::vector<Paragraph> ps;
        for (std::size_t i = 0; i < count; ++i) {
            ps.push_back(para(K::Chapter, "Chapter " + std::to_string(i + 1)));
            ps.push_back(body("Some words here"));
        }
        App app = make_app(std::move(ps), preset);
        app.build_outline();
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so can't be used in
        // a function that returns one.
        EXPECT_TRUE(app.outline);
        return app;
    }
    // The spans are joined into plain text here, so bold has to be checked on the view itself.
    static std::vector<std::string> texts(const View& view) {
        std::vector<std::string> out;
        for (const ViewLine& row : view.rows) out.push_back(row.text());
        return out;
    }
};

TEST_F(OutlineScreen, RowsScrollTheChoiceToTheMiddleAndFillTheHeight) {
    App app = chapters(30);
    // The whole book's entry, then its thirty chapters.
    ASSERT_EQ(app.outline->visible_rows().size(), 31u);
    // The first chapter is open, as the cursor is in it, so its paragraph takes position 1. From
    // there on the position equals the chapter's number, and index 20 is Chapter 20.
    app.outline->chosen = app.outline->visible_rows()[20];
    const View view = outline_view_text(app, 20);
    ASSERT_EQ(view.rows.size(), 20u);
    // Of the 20 rows, two are taken by the title and the blank below it and four by the footer,
    // which leaves 14. Half of that above the choice gives 20 - 7 = 13. The list could scroll as
    // far as 31 - 14 = 17, so the end doesn't hold it back.
    EXPECT_EQ(app.outline->scroll_top, 13u) << "L = 14: the choice brought to the middle";
    const std::vector<std::string> rows = texts(view);
    EXPECT_EQ(rows[0], "Outline: 30 chapters");
    EXPECT_TRUE(view.rows[0].spans[0].bold);
    EXPECT_EQ(rows[1], "");
    // Position 0 is the book's own entry, so position 13 is the thirteenth chapter; each chapter
    // holds its paragraph, folded.
    EXPECT_TRUE(rows[2].starts_with("  + Chapter 13 ")) << rows[2];
    // A list position is drawn at row 2 + position - scroll_top, so here the choice is at row 9.
    const std::string chosen = rows[2 + 20 - 13];
    EXPECT_TRUE(chosen.starts_with("▸ + Chapter 20 ")) << chosen;
    EXPECT_TRUE(view.rows[2 + 20 - 13].spans[0].bold);
    // Choice mark, a space, 44 characters of text, two spaces, "p." and 5, a space and 14.
    EXPECT_EQ(char_count(chosen), 1 + 1 + 44 + 2 + 2 + 5 + 1 + 14);
    // One chapter to a page; a heading's words are not counted in the layout.
    EXPECT_NE(chosen.find("  p.20    "), std::string::npos) << chosen;
    // The count is set to the right in its 14 characters: seven blanks, then the seven of "3
    // words".
    EXPECT_TRUE(chosen.ends_with("       3 words")) << chosen;
    std::string rule;
    // The line character takes three bytes in UTF-8, so the rule has to be built by appending
    // strings and not with a repeat count of one char.
    for (int i = 0; i < 72; ++i) rule += "─";
    EXPECT_EQ(rows[16], rule);
    EXPECT_EQ(rows[17], "Choose (↑ ↓)  ·  Zoom in (→)  ·  Zoom out (←)  ·  Go there (↵)");
    EXPECT_EQ(rows[18], "Move it, all in it (Alt or Shift+↑ ↓)  ·  Whole outline (+ −)");
    EXPECT_EQ(rows[19], "A page: type its number (1–30)  ·  Go (↵)  ·  Back (Esc)");
    EXPECT_EQ(view.status_text, "Outline");
    // 30 chapters with three words of text in each make 90; the headings add nothing.
    EXPECT_EQ(view.status_right, "90 words · 30 pages");

    // Five rows still show three of the list, and heights below the footer keep their size.
    for (std::size_t h : {1u, 5u, 6u, 40u}) EXPECT_EQ(outline_view_text(app, h).rows.size(), h);
    (void)outline_view_text(app, 5);
    // The loop above ended at height 40, so the outline is drawn again at 5 before this check, as
    // drawing sets scroll_top. Half of 3 rounds down to 1, and 20 - 1 = 19.
    EXPECT_EQ(app.outline->scroll_top, 19u) << "L = 3";
}

TEST_F(OutlineScreen, ALongLabelIsCutAtFortyFourCharacters) {
    App app = make_app({para(K::Part, "Part One"), para(K::Chapter, "Chapter One"),
                        para(K::SceneBreak, "*"), body(std::string(60, 'w'))},
                       "demy");
    app.build_outline();
    ASSERT_TRUE(app.outline);
    // A depth equal to the number of levels unfolds down to the paragraphs, which here lie under a
    // part, a chapter and a section.
    app.outline->set_depth(app.outline->levels.size());
    const View view = outline_view_text(app, 30);
    bool found = false;
    for (const std::string& row : texts(view)) {
        const std::size_t at_w = row.find("www");
        // The title, the footer and the headings hold no run of w and are passed over.
        if (at_w == std::string::npos) continue;
        found = true;
        // The first two bytes are the blank choice mark and its space; the chosen row would start
        // with a longer mark, but the choice is on the part. Positions from find are bytes while
        // the limit is in characters, so the ellipsis is put back whole and counted as one.
        const std::string text = row.substr(2, row.find("…") - 2) + "…";
        EXPECT_EQ(char_count(text), 44u) << row;
    }
    // Without this the test would pass even if the long paragraph were never drawn.
    EXPECT_TRUE(found);
}

TEST_F(OutlineScreen, KeysChooseFoldAndZoom) {
    App app = make_app({para(K::Chapter, "Chapter One"), body("a"), para(K::SceneBreak, "*"),
                        body("b"), para(K::Chapter, "Chapter Two"), body("c")},
                       "demy");
    app.build_outline();
    ASSERT_TRUE(app.outline);
    // Chapter, section and paragraph make three levels, so one step in from depth 1 gives 2.
    const std::size_t levels = app.outline->levels.size();
    EXPECT_TRUE(app.outline_key(ch(U'+'), false));
    EXPECT_EQ(app.outline->depth, std::min<std::size_t>(2, levels));
    EXPECT_TRUE(app.outline_key(ch(U'-'), false));
    EXPECT_TRUE(app.outline_key(ch(U'-'), false));
    EXPECT_EQ(app.outline->depth, 1u) << "depth 1 stays 1";
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Tab), false));
    EXPECT_EQ(app.outline->depth, std::min<std::size_t>(2, levels));
    // The second argument is the modifier: with it Tab zooms out, and the arrows up and down move
    // the entry instead of the choice.
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Tab), true)) << "Shift+Tab";
    EXPECT_EQ(app.outline->depth, 1u);

    // At depth 1 both chapters are folded, so the rows are just the two headings. The list can be
    // kept through the next four keys because they change the choice and not the folding.
    const std::vector<std::size_t> shown = app.outline->visible_rows();
    EXPECT_TRUE(app.outline_key(key(Key::Tag::End), false));
    EXPECT_EQ(app.outline->chosen, shown.back());
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Down), false));
    EXPECT_EQ(app.outline->chosen, shown.back()) << "stops at the last row";
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Home), false));
    EXPECT_EQ(app.outline->chosen, shown.front());
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Up), false));
    EXPECT_EQ(app.outline->chosen, shown.front());

    // → opens a closed entry with children, then goes to its first child; ← comes back.
    const std::size_t one = app.outline->chosen;
    // Entries are in document order, so a first child directly follows its parent. The steps below
    // rely on that when they expect one + 1.
    ASSERT_TRUE(one + 1 < app.outline->entries.size());
    ASSERT_EQ(app.outline->parent_of(one + 1), one);
    EXPECT_FALSE(app.outline->open[one]);
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Right), false));
    EXPECT_TRUE(app.outline->open[one]);
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Right), false));
    EXPECT_EQ(app.outline->chosen, one + 1);
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Left), false));
    EXPECT_EQ(app.outline->chosen, one) << "to its parent";
    EXPECT_TRUE(app.outline_key(key(Key::Tag::Left), false));
    EXPECT_FALSE(app.outline->open[one]) << "then closed";
    EXPECT_TRUE(app.screen.is<Screen::Outline>());
}

TEST_F(OutlineScreen, TypedPagesAndLeaving) {
    struct Row {
        std::vector<Key> keys;
        bool stays;
        std::string digits;
    };
    // Up to six digits are kept, and the seventh closes the outline. Backspace with no digits left
    // stays, whereas a letter, Esc or Delete leaves.
    const std::vector<Row> rows = {
        {{Key::typed(U'1'), Key::typed(U'2')}, true, "12"},
        {{Key::typed(U'1'), Key::typed(U'2'), Key::plain(Key::Tag::Backspace)}, true, "1"},
        {{Key::plain(Key::Tag::Backspace)}, true, ""},
        {{Key::typed(U'1'), Key::typed(U'2'), Key::typed(U'3'), Key::typed(U'4'), Key::typed(U'5'),
          Key::typed(U'6')},
         true,
         "123456"},
        {{Key::typed(U'1'), Key::typed(U'2'), Key::typed(U'3'), Key::typed(U'4'), Key::typed(U'5'),
          Key::typed(U'6'), Key::typed(U'7')},
         false,
         ""},
        {{Key::typed(U'x')}, false, ""},
        {{Key::plain(Key::Tag::Esc)}, false, ""},
        {{Key::plain(Key::Tag::Delete)}, false, ""},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Some rows close the outline, so a new piece is made for each row.
        App app = chapters(3);
        for (const Key& k : rows[r].keys) (void)app.outline_key(k, false);
        EXPECT_EQ(app.outline.has_value(), rows[r].stays) << "row " << r;
        EXPECT_EQ(app.screen.is<Screen::Outline>(), rows[r].stays) << "row " << r;
        // The digits are part of the outline and go with it, so they can be read just where it
        // stays.
        if (app.outline) {
            EXPECT_EQ(app.outline->page_digits, rows[r].digits) << "row " << r;
        }
    }
}

TEST_F(OutlineScreen, EnterGoesToTheEntryOrTheTypedPage) {
    App app = chapters(3);
    // The cursor starts in the last chapter's text, so an Enter that merely went back to it would
    // not pass for reaching Chapter 2.
    app.set_cursor(5, 2);
    app.build_outline();
    // Zero can stand for "not found" because entry 0 is Chapter 1.
    std::size_t second = 0;
    for (std::size_t k = 0; k < app.outline->entries.size(); ++k)
        if (app.outline->entries[k].label == "Chapter 2") second = k;
    ASSERT_NE(second, 0u);
    app.outline->chosen = second;
    const std::size_t target = app.outline->entries[second].target;
    EXPECT_TRUE(target == 2 || target == 3) << target;
    (void)app.outline_key(Key::plain(Key::Tag::Enter), false);
    EXPECT_FALSE(app.outline);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.cursor, at(target, 0)) << "the start of the second chapter's target";

    // Typed digits go to that page, held to the last.
    app.build_outline();
    // Page 123 is far past the end of this short piece.
    for (char32_t c : {U'1', U'2', U'3'}) (void)app.outline_key(Key::typed(c), false);
    app.status.reset();
    (void)app.outline_key(Key::plain(Key::Tag::Enter), false);
    EXPECT_FALSE(app.outline);
    const std::size_t pages = app.page_count();
    EXPECT_EQ(app.status, fmt::format("The book has {}; this is the last",
                                      pages == 1 ? "1 page" : fmt::format("{} pages", pages)));
    app.build_outline();
    // The message about the last page is still set from the step before and would fail the check
    // for no message.
    app.status.reset();
    for (Key k : {Key::typed(U'0'), Key::plain(Key::Tag::Enter)}) (void)app.outline_key(k, false);
    EXPECT_EQ(app.cursor, at(0, 0));
    EXPECT_FALSE(app.status) << "page 0 is the first, without a word";
}

TEST_F(OutlineScreen, EscAfterAMovePutsTheCursorBackWithItsParagraph) {
    App app = make_app({para(K::Chapter, "Into the woods"), body("a"), body("a2"),
                        para(K::Chapter, "Out again"), body("b")},
                       "demy");
    // The cursor is in "a2", the last paragraph of the block that will move. Leaving has to find
    // that paragraph again, not the old number.
    app.set_cursor(2, 1);
    app.build_outline();
    ASSERT_TRUE(app.outline);
    app.outline->chosen = 0;
    (void)app.outline_key(Key::plain(Key::Tag::Down), true);
    ASSERT_TRUE(app.outline);
    EXPECT_EQ(test::texts(app),
              (std::vector<std::string>{"Out again", "b", "Into the woods", "a", "a2"}));
    EXPECT_EQ(app.cursor, at(2, 0)) << "at the moved block";
    (void)app.outline_key(Key::plain(Key::Tag::Esc), false);
    EXPECT_FALSE(app.outline);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    // The block of three moves past the two paragraphs of "Out again", so 2 becomes 2 + 2 = 4 and
    // the column stays.
    EXPECT_EQ(app.cursor, at(4, 1)) << "where it was, in its paragraph's new place";

    // A move that can't go further keeps the outline on the screen with the reason.
    app.build_outline();
    // Entry 0 is now "Out again", which is already first.
    app.outline->chosen = 0;
    (void)app.outline_key(Key::plain(Key::Tag::Up), true);
    EXPECT_TRUE(app.outline);
    EXPECT_EQ(app.status, "It can't go further that way");
}

}  // namespace
}  // namespace qw
