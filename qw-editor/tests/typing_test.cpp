/*
 * Checks how typed characters become typographic text, first through helpers that take a character
 * or a string, then through a whole App fed by type_text. The App tests build a small piece, type
 * into it and compare its text, cursor, paragraph kinds or status line. Offsets count bytes of
 * UTF-8, so a curly quote or a dash moves the cursor by three. Where a repair is an undo record of
 * its own, one undo takes back the repair and keeps what was typed. The last test makes seeded
 * random edits and checks after each step that positions are valid and the undo stack keeps to its
 * limit.
 */
#include "qw/edit/typing.hpp"

#include <gtest/gtest.h>

#include <random>

#include "edit_fixture.hpp"

namespace qw {
namespace {

using test::advance_clock;
using test::body;
using test::make_app;
using test::para;
using test::text_of;
using test::type_text;
using K = ParagraphKind;
using namespace std::chrono_literals;

TEST(SmartPunctuation, WhatATypedCharacterBecomes) {
    struct Case {
        std::optional<char32_t> previous;
        char32_t typed;
        bool replace;
        std::string_view text;
    };
    // No previous character means the start of the text, where a quotation opens as it does after
    // a space or a bracket; after a letter the mark closes. With replace true the result stands in
    // place of the previous character: a second hyphen gives one en dash, a third turns that into
    // an em dash. A hyphen after an em dash stays a hyphen.
    const Case cases[] = {
        {std::nullopt, U'"', false, "“"},
        {U'a', U'"', false, "”"},
        {U'(', U'"', false, "“"},
        {U'\u2014', U'"', false, "“"},
        {U'\u00A0', U'"', false, "“"},
        {U' ', U'\'', false, "‘"},
        {U'n', U'\'', false, "’"},
        {U'[', U'\'', false, "‘"},
        {U'-', U'-', true, "–"},
        {U'\u2013', U'-', true, "—"},
        {U'a', U'-', false, "-"},
        {U'\u2014', U'-', false, "-"},
        {U'a', U'é', false, "é"},
        // A quotation opens after a hyphen run and after every dash.
        {U'-', U'"', false, "“"},
        {U'-', U'\'', false, "‘"},
        {U'\u2013', U'\'', false, "‘"},
        {U'\u2015', U'"', false, "“"},
        {U'\u2010', U'"', false, "“"},
        {U'\u2012', U'"', false, "“"},
    };
    for (const Case& c : cases) {
        const SmartText got = smart_punctuation(c.previous, c.typed);
        EXPECT_EQ(got.replace_previous, c.replace) << c.text;
        EXPECT_EQ(got.text, c.text);
    }
}

TEST(SpacedHyphen, EndsWithSpacedHyphen) {
    // The result is the byte offset of the hyphen, so "é -" gives 3: two bytes for the letter and
    // one for the space. There must be a word before the space, and the hyphen must be the last
    // character.
    const std::pair<std::string_view, std::optional<std::size_t>> cases[] = {
        {"word -", 5},
        {"a -", 2},
        {"é -", 3},
        {" -", std::nullopt},
        {"  -", std::nullopt},
        {"word-", std::nullopt},
        {"word - ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ends_with_spaced_hyphen(text), want) << text;
}

TEST(SceneHeadings, LooksLikeSceneHeading) {
    // The abbreviation counts in either case, but only at the start and with a full stop or a
    // space after it, so "int" alone isn't enough yet and "interior" never matches.
    const std::pair<std::string_view, bool> cases[] = {
        {"INT. KITCHEN", true}, {"ext road", true},   {"Int./Ext. car", true},
        {"I/E. CAR", true},     {"est. ", true},      {"int", false},
        {"interior", false},    {"The int. ", false}, {"", false},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(looks_like_scene_heading(text), want) << text;
    }
}

class Typing : public test::EditorTest {};

TEST_F(Typing, QuotationMarksAndApostrophes) {
    // A mark is chosen before the word after it is known, so some are put right later: the one
    // before "n", "tis" or "80s" ends as an apostrophe, while "hello" keeps its pair. After a
    // hyphen a quotation opens, unless one is already open, as in "Wait-", where the mark closes
    // it.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\"", "“"},
        {"\"Hi\"", "“Hi”"},
        {"(\"a\")", "(“a”)"},
        {"don't", "don’t"},
        {"a 'b'", "a ‘b’"},
        {"'n ", "’n "},
        {"'tis, said 'Em.", "’tis, said ’Em."},
        {"the '80s", "the ’80s"},
        {"'hello' ", "‘hello’ "},
        {"so-\"called\"", "so-“called”"},
        {"\"Wait-\"", "“Wait-”"},
    };
    for (const auto& [typed, want] : cases) {
        App app = make_app({body("")});
        type_text(app, typed);
        EXPECT_EQ(text_of(app, 0), want) << typed;
        // The replacements are longer in bytes than the keys typed, so the cursor has to move by
        // the new length or it would stop inside a character.
        EXPECT_EQ(app.cursor.offset, want.size()) << typed;
    }
}

TEST_F(Typing, DashesFromHyphens) {
    // A hyphen between spaces becomes an en dash once something follows it, be it a space or a
    // closing quotation mark. At the start of a paragraph there is no word before it, and in a
    // chapter heading it is left alone.
    const std::tuple<K, std::string_view, std::string_view> cases[] = {
        {K::Body, "-", "-"},
        {K::Body, "--", "–"},
        {K::Body, "---", "—"},
        {K::Body, "a - b", "a – b"},
        {K::Body, "a -- b", "a – b"},
        {K::Body, "\"Wait -\"", "“Wait –”"},
        {K::Body, "- a", "- a"},
        {K::Chapter, "a - b", "a - b"},
        {K::Body, "well-known ", "well-known "},
    };
    for (const auto& [kind, typed, want] : cases) {
        App app = make_app({body("x"), para(kind, "")});
        app.set_cursor(1, 0);
        type_text(app, typed);
        EXPECT_EQ(text_of(app, 1), want) << typed;
        EXPECT_EQ(app.cursor.offset, want.size()) << typed;
    }
}

TEST_F(Typing, SpacedDashIsItsOwnUndoStep) {
    App app = make_app({body("")});
    type_text(app, "a - ");
    ASSERT_EQ(text_of(app, 0), "a – ");
    // The dash is a record on top of the typing, so the first undo gives back the hyphen together
    // with the space that set off the change.
    undo(app);
    EXPECT_EQ(text_of(app, 0), "a - ");
}

TEST_F(Typing, SceneHeadingMakesItselfAndUndoKeepsTheText) {
    App app = make_app({para(K::Action, "")}, "bbc-screenplay");
    type_text(app, "int.");
    EXPECT_EQ(app.doc.paragraphs[0].kind, K::Action);
    // The full stop alone changes nothing; it is the space that turns the paragraph into a
    // heading. The undo below reverts the kind but keeps that space.
    type_text(app, " ");
    EXPECT_EQ(app.doc.paragraphs[0].kind, K::SceneHeading);
    EXPECT_EQ(app.status,
              "Scene heading: INT. or EXT., the place, - DAY or - NIGHT  ·  Action (↵ or ⇥)"
              "  ·  Action after all (Ctrl+Z)");
    undo(app);
    EXPECT_EQ(app.doc.paragraphs[0].kind, K::Action);
    EXPECT_EQ(text_of(app, 0), "int. ");
}

TEST_F(Typing, NoSceneHeadingOutsideScreenplays) {
    App app = make_app({body("")});
    type_text(app, "int. ");
    EXPECT_EQ(app.doc.paragraphs[0].kind, K::Body);
}

TEST_F(Typing, ParentheticalByHand) {
    App app = make_app({para(K::Character, "ANNA"), para(K::Dialogue, "")}, "bbc-screenplay");
    app.set_cursor(1, 0);
    type_text(app, "(");
    // The closing bracket is put in at once, with the cursor between the two. The bracket typed
    // after "softly" then steps over it instead of adding another, which leaves the cursor at 8,
    // the end of the text.
    EXPECT_EQ(text_of(app, 1), "()");
    EXPECT_EQ(app.cursor, (Position{1, 1}));
    EXPECT_EQ(app.doc.paragraphs[1].kind, K::Parenthetical);
    EXPECT_EQ(app.status,
              "Parenthetical: how it's said, briefly  ·  Dialogue (↵)  ·  Transition (⇥)");
    type_text(app, "softly)");
    EXPECT_EQ(text_of(app, 1), "(softly)");
    EXPECT_EQ(app.cursor.offset, 8u);
}

TEST_F(Typing, DearDearIsWrittenOnce) {
    App app = make_app({para(K::Salutation, "Dear ")}, "letter");
    app.set_cursor(0, 5);
    type_text(app, "Dear ");
    EXPECT_EQ(text_of(app, 0), "Dear ");
    EXPECT_EQ(app.cursor.offset, 5u);
    // The repair is no step of its own: undo must not bring back the doubled greeting.
    undo(app);
    EXPECT_EQ(text_of(app, 0), "Dear ");
}

// Typed near the start, the repair must not carry the cursor back past the paragraph's start.
TEST_F(Typing, DearDearRepairKeepsTheCursorInThePiece) {
    App app = make_app({para(K::Salutation, "ear dear Jo")}, "letter");
    app.set_cursor(0, 0);
    // The letter completes "Dear dear Jo", and the repair takes out the first five bytes while the
    // cursor stands at 1. Subtracting five from that unsigned offset would wrap round, so it has
    // to stop at 0.
    type_text(app, "D");
    EXPECT_EQ(text_of(app, 0), "dear Jo");
    EXPECT_EQ(app.cursor.offset, 0u);
}

TEST_F(Typing, EpigraphAttribution) {
    App app = make_app({para(K::Epigraph, "")});
    type_text(app, "- ");
    EXPECT_EQ(text_of(app, 0), "— ");
    // The em dash takes three bytes and the space one.
    EXPECT_EQ(app.cursor.offset, 4u);
    EXPECT_EQ(app.status, "Its source: set at the right, in small capitals  ·  Undo (Ctrl+Z)");
}

TEST_F(Typing, OverASelectionIsOneUndoStep) {
    App app = make_app({body("one two three four")});
    app.anchor = Position{0, 0};
    app.set_cursor(0, 13);
    type_text(app, "X");
    EXPECT_EQ(text_of(app, 0), "X four");
    EXPECT_FALSE(app.anchor);
    // Typing over a selection deletes it without the message that a deletion by hand leaves in the
    // status line.
    EXPECT_EQ(app.status.value_or("").find("Deleted"), std::string::npos);
    undo(app);
    EXPECT_EQ(text_of(app, 0), "one two three four");
    redo(app);
    EXPECT_EQ(text_of(app, 0), "X four");
}

TEST_F(Typing, TypedTextKeepsTheStyleOfTheSelectionsStart) {
    Paragraph p;
    p.runs = {qw::Run{"bold", true, false, false}, qw::Run{" plain", false, false, false}};
    App app = make_app({p});
    // The selection runs backwards and covers the whole first run. Once that is gone only the
    // plain run is left at the cursor, so the style has to be taken before the deletion.
    app.anchor = Position{0, 4};
    app.set_cursor(0, 0);
    type_text(app, "x");
    ASSERT_EQ(app.doc.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(app.doc.paragraphs[0].runs[0], (qw::Run{"x", true, false, false}));
}

TEST_F(Typing, ReadOnlyPiecesRefuse) {
    App newer = make_app({body("a")});
    newer.newer_format = true;
    type_text(newer, "b");
    EXPECT_EQ(text_of(newer, 0), "a");
    // A refused key must not leave an empty record behind, or undo would have a step that does
    // nothing.
    EXPECT_TRUE(newer.undo_stack.empty());
    EXPECT_EQ(newer.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");

    App unreadable = make_app({body("a - ")});
    unreadable.unreadable = true;
    unreadable.set_cursor(0, 4);
    // A space here could also set off the spaced dash, so the unchanged text shows that the repair
    // is refused along with the insertion.
    type_text(unreadable, " ");
    EXPECT_EQ(text_of(unreadable, 0), "a - ");
    EXPECT_EQ(unreadable.status,
              "Part of this file can't be read, so it's left as it is: Save a copy "
              "(Ctrl+Shift+S) to work on it");
}

// Every place any operation leaves lies on a character boundary of an existing paragraph.
TEST_F(Typing, RandomisedEditsStayOnCharacterBoundaries) {
    // The letters take from one to four bytes each, and the punctuation sets off the repairs,
    // which change lengths near the cursor.
    const std::u32string alphabet = U"aé日😀ß  \u00A0\"'-.(),:\u2019bcxyz";
    const Key::Tag keys[] = {Key::Tag::Left, Key::Tag::Right, Key::Tag::Up,     Key::Tag::Down,
                             Key::Tag::Home, Key::Tag::End,   Key::Tag::PageUp, Key::Tag::PageDown};
    for (const std::string_view preset : {"demy", "bbc-screenplay"}) {
        App app = make_app({body("Café naïve — “quoted” 日本語 text"), body(""),
                            body("😀 emoji and ß and more words to fill a line or two here"),
                            para(K::Dialogue, "Dialogue")},
                           preset);
        // The fixed seed gives the same steps on each run, and the remainder taken in pick keeps
        // them the same across standard libraries, which a distribution object wouldn't. A step
        // number in a failure can therefore be reached again.
        std::mt19937 random(20240601);
        const auto pick = [&](std::size_t n) {
            return static_cast<std::size_t>(random() % static_cast<std::uint32_t>(n));
        };
        for (int step = 0; step < 1500; ++step) {
            switch (pick(10)) {
                case 0:
                case 1:
                case 2:
                case 3:
                    // Typing pauses for longer than 1.2 s start a new undo record, so the two
                    // waits mix long runs with short ones.
                    advance_clock(pick(2) == 0 ? 100ms : 1500ms);
                    type_character(app, alphabet[pick(alphabet.size())]);
                    break;
                case 4:
                case 5:
                case 6:
                    app.move_cursor(Key::plain(keys[pick(std::size(keys))]), pick(3) == 0);
                    break;
                case 7:
                    undo(app);
                    break;
                case 8:
                    redo(app);
                    break;
                default: {
                    const std::size_t p = pick(app.doc.paragraphs.size());
                    const std::string text = text_of(app, p);
                    // The offset may be the very end of the text. One that falls inside a
                    // character is moved back to its first byte; offset 0 is a boundary, so the
                    // loop ends.
                    std::size_t o = pick(text.size() + 1);
                    while (!is_char_boundary(text, o)) --o;
                    app.anchor = Position{p, o};
                    // Otherwise the selection stays for the next step to type over, move from or
                    // undo under.
                    if (pick(2) == 0) app.delete_selected_text(true);
                    break;
                }
            }
            // The paragraph is checked first, since text_of needs one that exists. A failed
            // assertion leaves only this lambda, not the test.
            const auto check = [&](Position at, const char* what) {
                ASSERT_LT(at.paragraph, app.doc.paragraphs.size()) << what << " step " << step;
                ASSERT_TRUE(is_char_boundary(text_of(app, at.paragraph), at.offset))
                    << what << " step " << step;
            };
            check(app.cursor, "cursor");
            if (app.anchor) check(*app.anchor, "anchor");
            ASSERT_LE(app.undo_stack.size(), kUndoLimit);
        }
    }
}

}  // namespace
}  // namespace qw
