/*
 * Checks where the cursor lands after each movement key and which style typing takes up there.
 * Tests set a position with set_cursor, send a key through move_cursor or call a step directly,
 * and compare paragraph and byte offset. Movement by line and page reads the App's layout, so
 * those tests run under a book preset and search the laid-out lines for the case they need instead
 * of fixing offsets. Besides the cursor they watch goal_x, the horizontal position kept across Up
 * and Down, and typing_style.
 */
#include "qw/edit/cursor.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using test::text_of;
using K = ParagraphKind;

class Cursor : public test::EditorTest {};

// The app must have been laid out and p must be in range. The result points into the app's layout,
// so don't hold it beyond the app's life.
const LaidParagraph& laid(const App& app, std::size_t p) {
    return *app.layout->paragraphs[p];
}

TEST_F(Cursor, CharactersWordsAndParagraphs) {
    struct Case {
        const char* name;
        Position from;
        Key::Tag key;
        // Turns Left and Right into steps by word, Up and Down into steps by paragraph, and Home
        // and End into jumps to the ends of the piece.
        bool ctrl;
        Position want;
    };
    // 0 "abc  def", 1 "", 2 "x\u00A0yz", 3 "café", 4 "the end"
    const Case cases[] = {
        {"left at the start", {0, 0}, Key::Tag::Left, false, {0, 0}},
        {"right at the end", {4, 7}, Key::Tag::Right, false, {4, 7}},
        {"right over a two-byte letter", {3, 3}, Key::Tag::Right, false, {3, 5}},
        {"left over a two-byte letter", {3, 5}, Key::Tag::Left, false, {3, 3}},
        {"right into the next paragraph", {0, 8}, Key::Tag::Right, false, {1, 0}},
        {"left into the previous one", {1, 0}, Key::Tag::Left, false, {0, 8}},
        {"word left from a paragraph's start", {3, 0}, Key::Tag::Left, true, {2, 5}},
        {"word left after a no-break space", {2, 5}, Key::Tag::Left, true, {2, 3}},
        {"word left over the space", {2, 3}, Key::Tag::Left, true, {2, 0}},
        {"word right over two spaces", {0, 1}, Key::Tag::Right, true, {0, 5}},
        {"word right in the last word", {0, 6}, Key::Tag::Right, true, {0, 8}},
        {"word right at the end", {0, 8}, Key::Tag::Right, true, {1, 0}},
        {"paragraph up to its start", {4, 3}, Key::Tag::Up, true, {4, 0}},
        {"paragraph up again", {4, 0}, Key::Tag::Up, true, {3, 0}},
        {"paragraph down", {0, 3}, Key::Tag::Down, true, {1, 0}},
        {"paragraph down in the last", {4, 2}, Key::Tag::Down, true, {4, 7}},
        {"to the start of the piece", {3, 2}, Key::Tag::Home, true, {0, 0}},
        {"to the end of the piece", {1, 0}, Key::Tag::End, true, {4, 7}},
    };
    for (const Case& c : cases) {
        App app = make_app(
            {body("abc  def"), body(""), body("x\u00A0yz"), body("café"), body("the end")});
        app.set_cursor(c.from.paragraph, c.from.offset);
        app.move_cursor(Key::plain(c.key), c.ctrl);
        EXPECT_EQ(app.cursor, c.want) << c.name;
    }
}

TEST_F(Cursor, HeadingLabelIsOneStep) {
    // The label is split off only where the preset sets chapters in small capitals, so the rest of
    // the test rests on this.
    ASSERT_TRUE(Preset::by_name("demy")->style(K::Chapter).all_small_caps);
    App app = make_app({para(K::Chapter, "One: The Start"), body("Text")}, "demy");
    // "One" ends at 3 and the title starts at 5. The ": " between them is one step, so offset 4 is
    // no place for the cursor, and set_cursor(0, 4) below falls back to 3.
    EXPECT_EQ(app.heading_label_end(0), 3u);
    app.set_cursor(0, 3);
    app.move_right();
    EXPECT_EQ(app.cursor.offset, 5u);
    app.move_left();
    EXPECT_EQ(app.cursor.offset, 3u);
    app.set_cursor(0, 4);
    EXPECT_EQ(app.cursor.offset, 3u);
    app.set_cursor(0, 1);
    // End from inside the label stops at the label's end, not at the end of the title.
    app.move_cursor(Key::plain(Key::Tag::End), false);
    EXPECT_EQ(app.cursor.offset, 3u);
    app.set_cursor(0, 5);
    app.move_cursor(Key::plain(Key::Tag::Left), true);
    EXPECT_EQ(app.cursor.offset, 3u);

    App plain = make_app({para(K::Chapter, "One: The Start")}, "a4-manuscript");
    // Where chapters are not in small capitals there is no label. The condition keeps the test
    // valid should this preset gain them.
    if (!plain.preset().style(K::Chapter).all_small_caps) {
        EXPECT_FALSE(plain.heading_label_end(0));
    }
}

// At a border between runs the one before the cursor counts: offset 2 is still bold, 3 is plain.
// At a paragraph's start nothing stands before, so the first run gives the style.
TEST_F(Cursor, TypingStyleComesFromTheTextBefore) {
    Paragraph bold_then_plain;
    bold_then_plain.runs = {qw::Run{"ab", true, false, false}, qw::Run{"cd", false, false, false}};
    Paragraph italic_first;
    italic_first.runs = {qw::Run{"it", false, true, false}, qw::Run{"x", false, false, false}};
    App app = make_app({bold_then_plain, italic_first});
    app.set_cursor(0, 2);
    EXPECT_TRUE(app.typing_style.bold);
    app.set_cursor(0, 3);
    EXPECT_FALSE(app.typing_style.bold);
    app.set_cursor(1, 0);
    EXPECT_TRUE(app.typing_style.italic);
}

TEST_F(Cursor, StyleSwitchedOffAtItsEnd) {
    Paragraph p;
    p.runs = {qw::Run{"ab", true, false, false}};
    App app = make_app({p});
    // The switch is tied to the place {0, 2}, where bold would otherwise carry on from "ab". At
    // offset 1 it has no effect.
    app.style_switch = StyleSwitch{{0, 2}, true, false, false};
    app.set_cursor(0, 2);
    EXPECT_FALSE(app.typing_style.bold);
    app.set_cursor(0, 1);
    EXPECT_TRUE(app.typing_style.bold);
}

// The novel's opening under a book preset: several lines a paragraph, hyphenated lines, pages.
class CursorOnPages : public Cursor {
  protected:
    App novel(std::size_t paragraphs) {
        return make_app(test::novel_paragraphs(paragraphs), "demy");
    }
};

TEST_F(CursorOnPages, DownKeepsTheColumnThroughAShortLine) {
    const std::string line = "It is a truth universally acknowledged";
    App app = make_app({body("Before."), body(line), body("Ab"), body(line)}, "demy");
    // Down is to leave this paragraph at once, so the text must fit on one line.
    ASSERT_EQ(laid(app, 1).lines.size(), 1u);
    app.set_cursor(1, 30);
    app.move_cursor(Key::plain(Key::Tag::Down), false);
    // "Ab" has only two characters, so the cursor stops at its end, but goal_x keeps the wider
    // position and the next Down returns to offset 30.
    EXPECT_EQ(app.cursor, (Position{2, 2}));
    app.move_cursor(Key::plain(Key::Tag::Down), false);
    EXPECT_EQ(app.cursor, (Position{3, 30}));
    app.move_cursor(Key::plain(Key::Tag::Up), false);
    // Home drops the kept position. The following Down therefore starts from the left edge and
    // reaches offset 0, not 30.
    app.move_cursor(Key::plain(Key::Tag::Home), false);
    EXPECT_FALSE(app.goal_x);
    app.move_cursor(Key::plain(Key::Tag::Down), false);
    EXPECT_EQ(app.cursor, (Position{3, 0}));
}

// With no line further up or down, the cursor goes to the very start or end of the piece instead
// of staying put: from {1, 2} to {1, 9}, after "Last one.".
TEST_F(CursorOnPages, UpAndDownStopAtTheEndsOfThePiece) {
    App app = make_app({body("First."), body("Last one.")}, "demy");
    app.set_cursor(0, 3);
    app.move_cursor(Key::plain(Key::Tag::Up), false);
    EXPECT_EQ(app.cursor, (Position{0, 0}));
    app.set_cursor(1, 2);
    app.move_cursor(Key::plain(Key::Tag::Down), false);
    EXPECT_EQ(app.cursor, (Position{1, 9}));
    EXPECT_FALSE(app.goal_x);
}

TEST_F(CursorOnPages, EndAndHomeOverAHyphenatedWord) {
    App app = novel(40);
    bool found = false;
    for (std::size_t p = 0; p < app.doc.paragraphs.size() && !found; ++p) {
        const auto& lines = laid(app, p).lines;
        // The bound leaves out a paragraph's last line, because the checks need the line that
        // follows the break.
        for (std::size_t k = 0; k + 1 < lines.size() && !found; ++k) {
            if (!lines[k].hyphenated) continue;
            found = true;
            const std::string text = text_of(app, p);
            // The rest of the broken word stands on the next line. Scanning from the break to the
            // next space finds its end, with any punctuation attached to it.
            std::size_t word_end = lines[k].end;
            while (word_end < text.size() && text[word_end] != ' ') ++word_end;
            app.set_cursor(p, lines[k].start);
            app.move_cursor(Key::plain(Key::Tag::End), false);
            EXPECT_EQ(app.cursor, (Position{p, word_end}));
            // End has gone past the break on to the next line, so the word is treated as whole.
            EXPECT_GT(app.cursor.offset, lines[k + 1].start);

            app.set_cursor(p, lines[k + 1].start);
            app.move_cursor(Key::plain(Key::Tag::Home), false);
            // Home does the reverse: from the second half it goes back to the word's beginning, on
            // the line above.
            EXPECT_EQ(app.cursor, (Position{p, after_last_white_before(text, lines[k + 1].start)}));
            EXPECT_LT(app.cursor.offset, lines[k].end);
        }
    }
    // Without this the test would pass unchecked if the text or the layout no longer gave a
    // hyphenated line.
    ASSERT_TRUE(found) << "no hyphenated line in the opening of the novel";
}

TEST_F(CursorOnPages, DownIntoAHyphenatedLineStaysOnIt) {
    App app = novel(40);
    for (std::size_t p = 1; p < app.doc.paragraphs.size(); ++p) {
        const auto& lines = laid(app, p).lines;
        for (std::size_t k = 1; k < lines.size(); ++k) {
            if (!lines[k].hyphenated) continue;
            const auto& above = laid(app, p).lines[k - 1];
            app.set_cursor(p, above.start);
            app.goal_x = Length{1} << 40;  // far past the end of any line
            app.move_by_line(1);
            const std::string text = text_of(app, p);
            // No space separates the two halves of the word, so stopping at lines[k].end would put
            // the cursor at the start of the following line. One character earlier keeps it on the
            // line it moved to.
            EXPECT_EQ(app.cursor, (Position{p, prev_char_boundary(text, lines[k].end)}));
            // The first match is enough; the failure below is reached only when the search finds
            // none.
            return;
        }
    }
    FAIL() << "no hyphenated line after a first line in the opening of the novel";
}

TEST_F(CursorOnPages, PagesUpAndDown) {
    App app = novel(60);
    const auto& pages = *app.layout->pages;
    // Three pages make the last one different from the second, which PageDown reaches first.
    ASSERT_GE(pages.size(), 3u);
    // A placed line names its paragraph and its index among that paragraph's lines; this turns
    // them into the text position where the page begins.
    const auto first_of = [&](std::size_t page) {
        const PlacedLine& placed = pages[page].lines.front();
        return Position{placed.paragraph, laid(app, placed.paragraph).lines[placed.line].start};
    };
    app.set_cursor(0, 0);
    app.move_cursor(Key::plain(Key::Tag::PageUp), false);
    EXPECT_EQ(app.cursor, (Position{0, 0}));
    app.move_cursor(Key::plain(Key::Tag::PageDown), false);
    EXPECT_EQ(app.cursor, first_of(1));
    app.move_cursor(Key::plain(Key::Tag::PageUp), true);
    EXPECT_EQ(app.cursor, first_of(0));

    const Position last_page = first_of(pages.size() - 1);
    app.set_cursor(last_page.paragraph, last_page.offset);
    app.move_cursor(Key::plain(Key::Tag::PageDown), false);
    const std::size_t last = app.doc.paragraphs.size() - 1;
    // On the last page there is no next page to go to, so PageDown moves to the end of the piece.
    EXPECT_EQ(app.cursor, (Position{last, app.paragraph_len(last)}));
}

TEST_F(CursorOnPages, DownCrossesPageBreaks) {
    App app = novel(60);
    const auto& pages = *app.layout->pages;
    ASSERT_GE(pages.size(), 2u);
    const PlacedLine& end_of_first = pages[0].lines.back();
    const PlacedLine& start_of_second = pages[1].lines.front();
    app.set_cursor(end_of_first.paragraph,
                   laid(app, end_of_first.paragraph).lines[end_of_first.line].start);
    app.move_cursor(Key::plain(Key::Tag::Down), false);
    EXPECT_EQ(app.cursor.paragraph, start_of_second.paragraph);
    const auto& lines = laid(app, start_of_second.paragraph).lines;
    // Compares the line and not the exact offset, which depends on the horizontal position carried
    // over from the page before.
    EXPECT_EQ(line_holding(lines, app.cursor.offset), start_of_second.line);
}

}  // namespace
}  // namespace qw
