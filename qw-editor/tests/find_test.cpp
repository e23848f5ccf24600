// Finding and replacing: the forgiving matcher, the case of a replacement, Find next and
// previous with their wrapping, the prompts, the replace card's keys, replacing all at once and
// one at a time, with their undo steps, styles and the read-only refusal.
#include "qw/tools/find.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "key_press.hpp"
#include "qw/edit/protocol.hpp"

namespace qw::test {
namespace {

using Match = std::pair<Position, Position>;

// What the key handling does before every key: the match shown lives one key longer.
void next_key(App& app) {
    // Moves the match on show from current_match to last_match, so the handler that runs next can
    // still read it there, while current_match stays empty unless that handler sets a new one.
    // Helpers below that feed keys call this first; without it a step or command would find no
    // previous match to act on.
    app.last_match = app.current_match;
    app.current_match.reset();
}

KeyEvent key(Key::Tag tag) {
    return press("", tag);
}
// The character arrives as typed, so a capital is passed as U'A' rather than as a Shift modifier;
// `mods` is for cases such as Ctrl+A.
KeyEvent typed(char32_t c, std::string_view mods = "") {
    return press(mods, Key::typed(c));
}

// Flattens each paragraph to plain text, which drops bold and italic. Tests that care about styles
// compare the runs instead.
std::vector<std::string> texts(const App& app) {
    std::vector<std::string> out;
    for (const Paragraph& p : app.doc.paragraphs) out.push_back(p.text());
    return out;
}

// Both ends lie in paragraph `p`, with `a` the first byte and `b` the byte just past the match.
Match at(std::size_t p, std::size_t a, std::size_t b) {
    return {Position{p, a}, Position{p, b}};
}

// --- The matcher ---------------------------------------------------------------------------

std::vector<ByteRange> every_match(std::string_view text, std::string_view needle, bool words) {
    // Collects matches the way a caller walks them: each search resumes at the end of the previous
    // match, so overlapping hits are not reported. The loop ends only when the matcher returns
    // nothing, so an empty needle has to give no match at all; an empty range would repeat at the
    // same offset forever.
    std::vector<ByteRange> out;
    for (std::size_t from = 0;;) {
        const auto found = find_in_text_from(text, needle, words, from);
        if (!found) break;
        out.push_back(*found);
        from = found->second;
    }
    return out;
}

TEST(FindInText, MatchesAsByteOffsets) {
    struct Case {
        std::string_view text;
        std::string_view needle;
        bool words;
        std::vector<ByteRange> matches;
    };
    // Ranges measure the text found, not the needle: the four-byte "cafe" covers five bytes in
    // "Café", because "é" takes two. Forgiveness runs one way. A plain letter or straight
    // apostrophe in the needle also finds accented letters or curly quotes, but an accented or
    // curly needle finds only its own kind. In whole-word mode an apostrophe ends a word, so "cat"
    // is found at 12 to 15 in "cat’s" but not in "cats" or "concat".
    const Case cases[] = {
        {"Café CAFÉ cafe", "cafe", false, {{0, 5}, {6, 11}, {12, 16}}},
        {"Café CAFÉ cafe", "café", false, {{0, 5}, {6, 11}}},
        {"it’s ‘x’ it's", "'", false, {{2, 5}, {7, 10}, {11, 14}, {17, 18}}},
        {"it's", "’", false, {}},
        {"cats concat cat’s cat.", "cat", true, {{12, 15}, {20, 23}}},
        {"catcat cat", "cat", true, {{7, 10}}},
        {"x-cat", "-cat", true, {{1, 5}}},
        {"aaaa", "aa", false, {{0, 2}, {2, 4}}},
        {"İstanbul", "i", false, {{0, 2}}},
        {"abc", "", false, {}},
        // A decomposed letter is a plain letter and a mark: the plain letter alone is found.
        {"e\u0301t\u00E9", "e", false, {{0, 1}, {4, 6}}},
        // The Kelvin sign lower-cases to a plain "k", found in ASCII and other text alike.
        {"ok", "\u212A", false, {{1, 2}}},
        // "ß" lower-cases to itself; "SS" in the needle does not find it, nor it "ss".
        {"Straße strasse", "strasse", false, {{8, 15}}},
        {"Straße", "ß", false, {{4, 6}}},
        // A final capital sigma is lower-cased alone, never into the final form.
        {"ΟΔΟΣ", "σ", false, {{6, 8}}},
        // The needle's first and last characters decide the whole-word test.
        {"cat's cats", "cat'", true, {{0, 4}}},
        {"x'cat", "'cat", true, {{1, 5}}},
        {"x2cat 2cat", "2cat", true, {{6, 10}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(every_match(c.text, c.needle, c.words), c.matches)
            << c.text << " / " << c.needle << " words " << c.words;
    }
    // The form without an offset gives the first match only, and must agree with the first entry
    // of the walk above.
    EXPECT_EQ(find_in_text("Café CAFÉ cafe", "cafe", false), (ByteRange{0, 5}));
    EXPECT_EQ(find_in_text("cats concat cat’s cat.", "cat", true), (ByteRange{12, 15}));
}

TEST_F(EditorTest, MatchesStayWithinOneParagraphAndNeverOverlap) {
    // "ca" and "t" sit in neighbouring paragraphs to show that a match cannot span a paragraph
    // break. The last paragraph holds "aa" at 0, 1 and 2, but the one at 1 overlaps the first and
    // is left out.
    App app = make_app({body("ca"), body("t"), body("a cat, a Cat"), body(""), body("aaaa")});
    EXPECT_EQ(app.all_matches("cat", false), (std::vector<Match>{at(2, 2, 5), at(2, 9, 12)}));
    EXPECT_EQ(app.all_matches("aa", false), (std::vector<Match>{at(4, 0, 2), at(4, 2, 4)}));
    EXPECT_TRUE(app.all_matches("", false).empty());
}

TEST(MatchCaseOf, FollowsTheCaseOfTheMatchedText) {
    struct Case {
        std::string_view matched;
        std::string_view replacement;
        std::string_view cased;
    };
    // There are two patterns. A capital followed by lower-case letters raises the replacement's
    // first letter, and two or more capitals raise all of it. A lone "I" counts as the first
    // pattern. Anything mixed, spaced or holding a digit, such as "New York", "HOT DOG" or "A1",
    // leaves the replacement as typed, and capitals the user typed are never lowered. Raising "ß"
    // gives "SS", so the result can have more letters than the replacement.
    const Case cases[] = {
        {"Dog", "cat", "Cat"},
        {"DOG", "cat", "CAT"},
        {"dOG", "cat", "cat"},
        {"I", "cat", "Cat"},
        {"New York", "cat", "cat"},
        {"HOT DOG", "pie", "pie"},
        {"ÉTÉ", "straße", "STRASSE"},
        {"Dog", "", ""},
        {"DOG", "", ""},
        {"Été", "ßa", "SSa"},
        {"dog", "Cat", "Cat"},
        {"A1", "cat", "cat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_case_of(c.matched, c.replacement), c.cased)
            << c.matched << " / " << c.replacement;
    }
}

// --- Finding -------------------------------------------------------------------------------

class FindTest : public EditorTest {
  protected:
    // Four matches for "dog" when case is ignored: bytes 4 to 7 and 11 to 14 in the first
    // paragraph, 0 to 3 and 8 to 11 in the second. The counts and offsets in the finding tests
    // rest on this layout.
    App dogs() { return make_app({body("The dog. A Dog."), body("DOG and dog")}); }

    // Enter in a prompt of `kind` holding `text`.
    static void enter(App& app, FieldKind kind, std::string_view text) {
        // Puts a fresh prompt on screen whatever was there before, so a test can enter one prompt
        // after another. What carries over between them is the text stored in the app, not the
        // screen.
        next_key(app);
        app.screen = Screen::Field{Field::with_text(std::string(text)), kind, 0};
        app.prompt_key(key(Key::Tag::Enter));
    }
    static void run(App& app, Command::Tag tag) {
        // Runs the command directly rather than through its key, so these tests do not depend on
        // the key bindings.
        next_key(app);
        app.run_command(Command::plain(tag));
    }
};

// The retyping hint is left out of this tail because it is shown only when the text can be
// changed.
constexpr std::string_view kTail = "  ·  Next (Ctrl+G)  ·  Previous (Shift+F2)";

TEST_F(FindTest, FindNextAndPreviousWalkTheMatchesAndWrap) {
    App app = dogs();
    // The cursor starts at the top, so the first match is 1 of 4. Finding forwards leaves the
    // cursor at the match's end, which is where the next search begins.
    enter(app, FieldKind::Find, "dog");
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.find_text, "dog");
    EXPECT_EQ(app.current_match, at(0, 4, 7));
    EXPECT_EQ(app.cursor, (Position{0, 7}));
    EXPECT_EQ(app.status, "Match 1 of 4" + std::string(kTail) + "  ·  Retype it (Backspace)");

    const Match expected[] = {at(0, 11, 14), at(1, 0, 3), at(1, 8, 11)};
    for (std::size_t i = 0; i < 3; ++i) {
        run(app, Command::Tag::FindNext);
        EXPECT_EQ(app.current_match, expected[i]) << "Ctrl+G " << i + 1;
        EXPECT_EQ(app.cursor, expected[i].second);
    }
    EXPECT_EQ(app.status, "Match 4 of 4" + std::string(kTail) + "  ·  Retype it (Backspace)");

    // No match is left after the fourth, so the search wraps to the first and the status says so.
    run(app, Command::Tag::FindNext);
    EXPECT_EQ(app.current_match, at(0, 4, 7));
    EXPECT_EQ(app.status, "Match 1 of 4 (from the top again)" + std::string(kTail) +
                              "  ·  Retype it (Backspace)");

    // The cursor is at byte 7, the end of match 1, yet the match just shown must not be found
    // again. The step back therefore wraps to match 4, and the status uses the same "from the top
    // again" words in this direction.
    run(app, Command::Tag::FindPrev);
    EXPECT_EQ(app.current_match, at(1, 8, 11));
    EXPECT_EQ(app.cursor, (Position{1, 8})) << "Find previous leaves the cursor at the start";
    EXPECT_EQ(app.status, "Match 4 of 4 (from the top again)" + std::string(kTail) +
                              "  ·  Retype it (Backspace)");
    run(app, Command::Tag::FindPrev);
    EXPECT_EQ(app.current_match, at(1, 0, 3));
    EXPECT_EQ(app.status, "Match 3 of 4" + std::string(kTail) + "  ·  Retype it (Backspace)");
}

TEST_F(FindTest, FindNextStartsAfterTheSelectionOrTheCursor) {
    App app = dogs();
    app.find_text = "dog";
    app.set_cursor(0, 5);  // inside the first match: the next one starts after
    run(app, Command::Tag::FindNext);
    EXPECT_EQ(app.current_match, at(0, 11, 14));

    // Clearing the match leaves the selection as the only guide. It runs from the cursor at the
    // top to the anchor at byte 1 of "DOG", so a search from the cursor would stop at the first
    // "dog". Starting from the later end passes over "DOG", already begun, and reaches byte 8.
    app.current_match.reset();
    app.set_cursor(0, 0);
    app.anchor = Position{1, 1};
    run(app, Command::Tag::FindNext);
    EXPECT_EQ(app.current_match, at(1, 8, 11)) << "from the selection's end";
    EXPECT_FALSE(app.anchor) << "the selection is cleared";
}

TEST_F(FindTest, NothingFoundAndEmptyTexts) {
    App app = dogs();
    enter(app, FieldKind::Find, "cow");
    EXPECT_EQ(app.status, "“cow” not found");
    EXPECT_FALSE(app.current_match);
    EXPECT_EQ(app.cursor, (Position{0, 0}));

    // The search text is kept even when it was not found, so the command searches for "cow" again
    // instead of opening the prompt.
    run(app, Command::Tag::FindPrev);
    EXPECT_EQ(app.status, "“cow” not found");

    // With no search text yet, both commands ask for one. The screen is put back to Writing on
    // each pass because the pass before leaves a prompt open.
    App empty = dogs();
    for (const Command::Tag tag : {Command::Tag::FindNext, Command::Tag::FindPrev}) {
        empty.screen = Screen::Writing{};
        run(empty, tag);
        const auto* prompt = empty.screen.get<Screen::Field>();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->kind, FieldKind::Find);
        EXPECT_EQ(prompt->field.text, "");
    }

    // Enter on an empty prompt just closes it. The old search text survives, and the status is
    // cleared beforehand so that the check proves no message was set.
    App unchanged = dogs();
    unchanged.find_text = "old";
    unchanged.status.reset();
    enter(unchanged, FieldKind::Find, "");
    EXPECT_TRUE(unchanged.screen.is<Screen::Writing>());
    EXPECT_EQ(unchanged.find_text, "old");
    EXPECT_FALSE(unchanged.status);
    EXPECT_FALSE(unchanged.current_match);
}

TEST_F(FindTest, ReadingAnEarlierVersionOffersNoRetyping) {
    App app = dogs();
    app.earlier_version = "on Monday";
    enter(app, FieldKind::Find, "dog");
    EXPECT_EQ(app.status, "Match 1 of 4" + std::string(kTail));
}

TEST_F(FindTest, InitialTextComesFromAShortSelectionOrTheMatchBefore) {
    const std::string long_line(100, 'x');
    App app = make_app({body(long_line), body("second")});
    app.find_text = "kept";
    struct Case {
        std::optional<Position> anchor;
        Position cursor;
        std::optional<Match> last;
        std::string initial;
    };
    // A selection is used when it lies in one paragraph and is shorter than 80 bytes: 1 to 80
    // gives 79 and is taken in either direction, while 0 to 80 is too long. The previous match
    // obeys the same limit and is used when there is no selection, as "eco" from bytes 1 to 4 of
    // "second" shows. If neither serves, the last search text is offered. The final row has both,
    // and the selection wins.
    const Case cases[] = {
        {Position{0, 1}, {0, 80}, {}, std::string(79, 'x')},
        {Position{0, 80}, {0, 1}, {}, std::string(79, 'x')},
        {Position{0, 0}, {0, 80}, {}, "kept"},
        {Position{0, 98}, {1, 2}, {}, "kept"},
        {{}, {1, 0}, at(1, 1, 4), "eco"},
        {{}, {1, 0}, at(0, 0, 80), "kept"},
        {{}, {1, 0}, {}, "kept"},
        {Position{1, 0}, {1, 3}, at(1, 3, 6), "sec"},
    };
    for (const Case& c : cases) {
        app.anchor = c.anchor;
        app.cursor = c.cursor;
        app.last_match = c.last;
        EXPECT_EQ(app.find_initial_text(), c.initial);
    }
}

TEST_F(FindTest, PromptsOpenWithTheInitialTextAllSelected) {
    App app = dogs();
    // Opening the prompt counts as a key, so the match moves to last_match before the command
    // reads it. The prompt takes the text as written in the document, "Dog".
    app.current_match = at(0, 11, 14);
    run(app, Command::Tag::Find);
    const auto* prompt = app.screen.get<Screen::Field>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->kind, FieldKind::Find);
    EXPECT_EQ(prompt->field.text, "Dog");
    EXPECT_EQ(prompt->field.anchor, 0u);
    EXPECT_EQ(prompt->field.cursor, 3u);

    // With nothing to offer, the prompt has no anchor, since there is no text to select.
    App fresh = dogs();
    run(fresh, Command::Tag::Replace);
    prompt = fresh.screen.get<Screen::Field>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->kind, FieldKind::ReplaceFind);
    EXPECT_EQ(prompt->field.text, "");
    EXPECT_FALSE(prompt->field.anchor);
}

TEST_F(FindTest, ReplacePromptsLeadToTheCard) {
    App app = dogs();
    // The first prompt stores its text both as the search text and as the text to replace, then
    // opens the second prompt empty.
    enter(app, FieldKind::ReplaceFind, "dog");
    EXPECT_EQ(app.find_text, "dog");
    EXPECT_EQ(app.replace_text, "dog");
    const auto* prompt = app.screen.get<Screen::Field>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->kind, FieldKind::ReplaceWith);
    EXPECT_EQ(prompt->field.text, "");

    enter(app, FieldKind::ReplaceWith, "cat");
    EXPECT_EQ(app.screen, Screen(Screen::ReplaceCard{"cat", 0, true}));
    // Unlike the Find prompt, an empty answer here is meaningful: it deletes the matches, so the
    // card still opens.
    enter(app, FieldKind::ReplaceWith, "");
    EXPECT_EQ(app.screen, Screen(Screen::ReplaceCard{"", 0, true})) << "nothing is a replacement";

    // The card is not opened for a text that has no match; the writing returns with a message
    // instead.
    App none = dogs();
    enter(none, FieldKind::ReplaceFind, "cow");
    enter(none, FieldKind::ReplaceWith, "cat");
    EXPECT_TRUE(none.screen.is<Screen::Writing>());
    EXPECT_EQ(none.status, "No “cow” to replace");
}

// --- The replace card ----------------------------------------------------------------------

class CardTest : public FindTest {
  protected:
    // Three whole-word matches at bytes 0, 4 and 8, plus one inside "Hotdog" at 16 that counts
    // only with whole words off. The state is set directly, without passing through the prompts.
    App card() {
        App app = make_app({body("Dog dog DOG. Hotdog.")});
        app.replace_text = "dog";
        app.screen = Screen::ReplaceCard{"cat", 0, true};
        return app;
    }
    static void keys(App& app, const std::vector<KeyEvent>& presses) {
        for (const KeyEvent& k : presses) {
            next_key(app);
            app.replace_card_key(k);
        }
    }
};

TEST_F(CardTest, RowsAndTheWholeWordsSwitch) {
    struct Case {
        std::vector<KeyEvent> presses;
        std::uint8_t choice;
        bool words_only;
    };
    const KeyEvent down = key(Key::Tag::Down);
    const KeyEvent space = typed(U' ');
    // Row 0 replaces all, row 1 goes one at a time and row 2 is the whole-words switch. Moving
    // stops at the first and last rows. Space, Left, Right and Enter flip the switch only on row
    // 2, each press once, so three arrows turn it from on to off. W flips it from any row without
    // moving the choice.
    const Case cases[] = {
        {{down, down, down}, 2, true},
        {{down, down, down, key(Key::Tag::Up)}, 1, true},
        {{key(Key::Tag::Up)}, 0, true},
        {{press("Shift", Key::Tag::Tab), key(Key::Tag::Tab), key(Key::Tag::Tab)}, 2, true},
        {{space}, 0, true},
        {{down, space}, 1, true},
        {{down, down, space}, 2, false},
        {{down, down, key(Key::Tag::Left), key(Key::Tag::Right), key(Key::Tag::Left)}, 2, false},
        {{key(Key::Tag::Right)}, 0, true},
        {{typed(U'w')}, 0, false},
        {{down, typed(U'W')}, 1, false},
        {{down, down, key(Key::Tag::Enter)}, 2, false},
    };
    for (const Case& c : cases) {
        App app = card();
        for (const KeyEvent& k : c.presses) app.replace_card_key(k);
        EXPECT_EQ(app.screen, Screen(Screen::ReplaceCard{"cat", c.choice, c.words_only}))
            << c.presses.size() << " keys";
        EXPECT_EQ(texts(app)[0], "Dog dog DOG. Hotdog.");
    }
}

TEST_F(CardTest, KeysThatReplaceOrClose) {
    struct Case {
        std::vector<KeyEvent> presses;
        std::string_view status;
        std::string_view text;
    };
    // Letters work in either case and with Ctrl held. Turning whole words off first adds the match
    // in "Hotdog", so the count goes from 3 to 4. A key the card does not use closes it without
    // replacing anything.
    const Case cases[] = {
        {{key(Key::Tag::Enter)}, "Replaced 3  ·  Undo (Ctrl+Z)", "Cat cat CAT. Hotdog."},
        {{typed(U'A')}, "Replaced 3  ·  Undo (Ctrl+Z)", "Cat cat CAT. Hotdog."},
        {{typed(U'a', "Ctrl")}, "Replaced 3  ·  Undo (Ctrl+Z)", "Cat cat CAT. Hotdog."},
        {{typed(U'w'), typed(U'a')}, "Replaced 4  ·  Undo (Ctrl+Z)", "Cat cat CAT. Hotcat."},
        {{key(Key::Tag::Esc)}, "Nothing replaced", "Dog dog DOG. Hotdog."},
        {{typed(U'x')}, "Nothing replaced", "Dog dog DOG. Hotdog."},
        {{press("", Key::function(3))}, "Nothing replaced", "Dog dog DOG. Hotdog."},
        {{key(Key::Tag::Backspace)}, "Nothing replaced", "Dog dog DOG. Hotdog."},
    };
    for (const Case& c : cases) {
        App app = card();
        // Byte 9 is inside "DOG", after two of the matches. They are still replaced, because the
        // card works from the top and not from the cursor.
        app.set_cursor(0, 9);
        keys(app, c.presses);
        EXPECT_TRUE(app.screen.is<Screen::Writing>());
        EXPECT_EQ(app.status, c.status);
        EXPECT_EQ(texts(app)[0], c.text);
    }
}

TEST_F(CardTest, OneAtATimeStartsAtTheTop) {
    for (const KeyEvent& start : {typed(U'o'), typed(U'O')}) {
        App app = card();
        // The cursor and selection are placed beyond the whole-word matches, so reaching byte 0
        // proves that both are ignored. The match to decide on leaves the cursor at its start, not
        // at its end as Find next does.
        app.set_cursor(0, 15);
        app.anchor = Position{0, 17};
        keys(app, {start});
        EXPECT_EQ(app.screen, Screen(Screen::ReplacingOneByOne{"cat", 0, true}));
        EXPECT_EQ(app.current_match, at(0, 0, 3));
        EXPECT_EQ(app.cursor, (Position{0, 0}));
        EXPECT_FALSE(app.anchor);
    }
    App app = card();
    keys(app, {key(Key::Tag::Down), key(Key::Tag::Enter)});
    EXPECT_EQ(app.screen, Screen(Screen::ReplacingOneByOne{"cat", 0, true}));
}

TEST_F(CardTest, CardValuesHandedIn) {
    App app = make_app({body("a dog")});
    app.replace_text = "dog";
    // The card's values are passed as arguments here and no card is put on screen first. The order
    // differs from the screen's own: the whole-words flag comes before the row in the call, after
    // it in ReplaceCard. Down moves row 1 to row 2.
    app.replace_card_key(key(Key::Tag::Down), "cat", false, 1);
    EXPECT_EQ(app.screen, Screen(Screen::ReplaceCard{"cat", 2, false}));
}

// --- Replacing all at once -----------------------------------------------------------------

TEST_F(FindTest, ReplaceAllOnlyWholeWordsOrEverywhereAndOneUndo) {
    struct Case {
        bool words;
        std::string_view replacement;
        std::string_view first;
        std::vector<qw::Run> third;
        std::string_view status;
    };
    // The first paragraph has three whole words and the third two, which makes 5; "Hotdog" makes
    // it 6. With an empty replacement the bold run that held only "dog" disappears instead of
    // staying behind empty, and the italic one keeps its space.
    const Case cases[] = {
        {true,
         "cat",
         "Cat cat CAT. Hotdog.",
         {qw::Run{"Cat ", false, true}, qw::Run{"cat", true}},
         "Replaced 5  ·  Undo (Ctrl+Z)"},
        {false,
         "cat",
         "Cat cat CAT. Hotcat.",
         {qw::Run{"Cat ", false, true}, qw::Run{"cat", true}},
         "Replaced 6  ·  Undo (Ctrl+Z)"},
        {false, "", "  . Hot.", {qw::Run{" ", false, true}}, "Replaced 6  ·  Undo (Ctrl+Z)"},
    };
    for (const Case& c : cases) {
        Paragraph styled;
        styled.runs = {qw::Run{"Dog ", false, true}, qw::Run{"dog", true}};
        App app = make_app({body("Dog dog DOG. Hotdog."), body("no match here"), styled});
        const std::vector<Paragraph> before = app.doc.paragraphs;
        app.replace_text = "dog";
        // The last two arguments are where to start and how many were already replaced before this
        // call.
        app.replace_all(c.replacement, c.words, Position{0, 0}, 0);
        EXPECT_EQ(texts(app)[0], c.first);
        EXPECT_EQ(app.doc.paragraphs[2].runs, c.third);
        EXPECT_EQ(app.status, c.status);
        // Changes in two separate paragraphs make a single undo record. It spans from the first
        // changed paragraph to the last, so the untouched one between them is included in the
        // count of 3.
        ASSERT_EQ(app.undo_stack.size(), 1u);
        const UndoRecord& record = app.undo_stack.back();
        EXPECT_EQ(record.first, 0u);
        EXPECT_EQ(record.count, 3u);
        EXPECT_EQ(record.kind, UndoKind::Other);
        EXPECT_FALSE(record.joined);
        EXPECT_FALSE(record.metadata);
        EXPECT_TRUE(app.modified);
        undo(app);
        EXPECT_EQ(app.doc.paragraphs, before) << "runs and styles come back too";
    }
}

TEST_F(FindTest, ReplaceAllRecordsOnlyTheParagraphsItChanges) {
    App app = make_app({body("one"), body("a dog"), body("two"), body("dog b"), body("three")});
    app.replace_text = "dog";
    // Paragraphs 1 and 3 change, so the record starts at 1 and covers 3, leaving out "one" and
    // "three" at the ends. The 2 handed in is added to the two replaced here.
    app.replace_all("cat", true, Position{0, 0}, 2);
    EXPECT_EQ(texts(app), (std::vector<std::string>{"one", "a cat", "two", "cat b", "three"}));
    EXPECT_EQ(app.status, "Replaced 4  ·  Undo (Ctrl+Z)") << "the two done before count too";
    ASSERT_EQ(app.undo_stack.size(), 1u);
    EXPECT_EQ(app.undo_stack.back().first, 1u);
    EXPECT_EQ(app.undo_stack.back().count, 3u);

    // The start offset applies only in its own paragraph: the "dog" before byte 4 stays, and the
    // next paragraph is searched from its beginning.
    App from_middle = make_app({body("dog dog"), body("dog")});
    from_middle.replace_text = "dog";
    from_middle.replace_all("cat", true, Position{0, 4}, 0);
    EXPECT_EQ(texts(from_middle), (std::vector<std::string>{"dog cat", "cat"}));
}

TEST_F(FindTest, ReplaceAllWithNothingToReplace) {
    App app = make_app({body("Hotdog.")});
    app.replace_text = "dog";
    // Whole words are on, so "Hotdog" does not count. No undo record may be left behind, or the
    // next undo would appear to do nothing.
    app.screen = Screen::ReplaceCard{"cat", 0, true};
    app.replace_card_key(typed(U'a'));
    EXPECT_EQ(app.status, "“dog” not found");
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_EQ(texts(app)[0], "Hotdog.");
}

TEST_F(FindTest, ReplacementTakesTheStyleOfItsFirstByte) {
    Paragraph bold_word;
    bold_word.runs = {qw::Run{"my "}, qw::Run{"bold", true}, qw::Run{" word"}};
    Paragraph italic_dog;
    italic_dog.runs = {qw::Run{"x"}, qw::Run{"Dog", false, true}};
    Paragraph middle;
    middle.runs = {qw::Run{"abc", true}, qw::Run{"def"}};
    struct Case {
        Paragraph paragraph;
        std::string_view needle;
        std::string_view replacement;
        std::vector<qw::Run> runs;
    };
    // A match is replaced by one piece of text with one style. In "abc" bold plus "def" plain,
    // "cd" starts at byte 2 in the bold run, so "XY" is bold; "de" starts at byte 3, which already
    // belongs to the plain run.
    const Case cases[] = {
        {bold_word, "bold", "big", {qw::Run{"my "}, qw::Run{"big", true}, qw::Run{" word"}}},
        {italic_dog, "dog", "cat", {qw::Run{"x"}, qw::Run{"Cat", false, true}}},
        // Across a run boundary: the style of the run where the match begins.
        {middle, "cd", "XY", {qw::Run{"abXY", true}, qw::Run{"ef"}}},
        // At a run boundary: the run after it.
        {middle, "de", "q", {qw::Run{"abc", true}, qw::Run{"qf"}}},
    };
    for (const Case& c : cases) {
        // The function edits the paragraph in place and returns the number replaced, so each case
        // works on a copy.
        Paragraph p = c.paragraph;
        EXPECT_EQ(replace_in_paragraph(p, c.needle, c.replacement, false, 0), 1u);
        EXPECT_EQ(p.runs, c.runs) << c.needle;
    }
}

TEST(ReplaceInParagraph, NeverSearchesTheReplacementAndStartsAtTheOffset) {
    struct Case {
        std::string_view text;
        std::string_view needle;
        std::string_view replacement;
        bool words;
        std::size_t from;
        std::string_view after;
        std::size_t count;
    };
    // The search goes on after each match in the original text. Replacing "a" with "aa" would
    // otherwise keep finding its own output; here "aaa" gives exactly three replacements. An empty
    // needle replaces nothing.
    const Case cases[] = {
        {"dog dog", "dog", "dogs", false, 0, "dogs dogs", 2},
        {"aaa", "a", "aa", false, 0, "aaaaaa", 3},
        {"dog dog dog", "dog", "cat", false, 4, "dog cat cat", 2},
        {"dog dogs", "dog", "cat", true, 0, "cat dogs", 1},
        {"abc", "", "x", false, 0, "abc", 0},
    };
    for (const Case& c : cases) {
        Paragraph p = Paragraph::make(ParagraphKind::Body, c.text);
        EXPECT_EQ(replace_in_paragraph(p, c.needle, c.replacement, c.words, c.from), c.count);
        EXPECT_EQ(p.text(), c.after);
    }
}

TEST_F(FindTest, ParagraphHasMatchFromTheStartInItsParagraph) {
    App app = make_app({body("dog cat"), body("dog")});
    // The start counts only when it is in the paragraph asked about; otherwise the whole paragraph
    // is searched, even one that lies before the start. Skipping earlier paragraphs is thus left
    // to the caller. An index past the last paragraph gives false.
    EXPECT_TRUE(paragraph_has_match(app, 0, "dog", true, Position{1, 0}));
    EXPECT_FALSE(paragraph_has_match(app, 0, "dog", true, Position{0, 1}));
    EXPECT_TRUE(paragraph_has_match(app, 1, "dog", true, Position{0, 1}));
    EXPECT_FALSE(paragraph_has_match(app, 2, "dog", true, Position{0, 0}));
}

TEST_F(FindTest, ReplaceAllKeepsTheCursorOnACharacterBoundary) {
    struct Case {
        std::string_view text;
        Position cursor;
        std::string_view needle;
        std::string_view replacement;
        std::string_view after;
        Position kept;
    };
    // The cursor keeps its byte offset and does not shift with the text, so it has to be corrected
    // afterwards. In "ééé y" byte 3 falls inside the second "é" and moves back to 2. In "a a
    // words" byte 14 is past the end and becomes 9. In "a€" byte 1 is already a boundary and
    // stays.
    const Case cases[] = {
        {"xxx y", {0, 3}, "x", "é", "ééé y", {0, 2}},
        {"long long words", {0, 14}, "long", "a", "a a words", {0, 9}},
        {"ab", {0, 1}, "b", "€", "a€", {0, 1}},
    };
    for (const Case& c : cases) {
        App app = make_app({body(c.text)});
        app.set_cursor(c.cursor.paragraph, c.cursor.offset);
        app.replace_text = std::string(c.needle);
        app.replace_all(c.replacement, false, Position{0, 0}, 0);
        EXPECT_EQ(texts(app)[0], c.after);
        EXPECT_EQ(app.cursor, c.kept) << c.text;
        undo(app);
        EXPECT_EQ(texts(app)[0], c.text);
    }
}

// --- Replacing one at a time ---------------------------------------------------------------

class OneByOneTest : public FindTest {
  protected:
    // Starts through the card, so the first match, bytes 0 to 3, is already on show and the count
    // is 0.
    App four() {
        App app = make_app({body("dog dog dog dog")});
        app.replace_text = "dog";
        app.screen = Screen::ReplaceCard{"cat", 0, true};
        app.replace_card_key(typed(U'o'));
        return app;
    }
    static void step(App& app, KeyEvent k) {
        // The match to decide on has to move to last_match first, because that is where the step
        // looks for it.
        next_key(app);
        app.replace_step(k);
    }
};

TEST_F(OneByOneTest, YesYesAllTheRest) {
    App app = four();
    step(app, typed(U'Y'));
    EXPECT_EQ(app.screen, Screen(Screen::ReplacingOneByOne{"cat", 1, true}));
    EXPECT_EQ(app.current_match, at(0, 4, 7));
    step(app, typed(U'y', "Ctrl"));
    EXPECT_EQ(app.screen, Screen(Screen::ReplacingOneByOne{"cat", 2, true}));
    // The remaining two are replaced together and added to the two already done, giving 4.
    step(app, typed(U'A'));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(texts(app)[0], "cat cat cat cat");
    EXPECT_EQ(app.status, "Replaced 4  ·  Undo (Ctrl+Z)");
    // Each yes has its own undo record and "all the rest" shares one, so the first undo brings
    // back two words and the next two bring back one each.
    ASSERT_EQ(app.undo_stack.size(), 3u);
    const std::string_view steps[] = {"cat cat dog dog", "cat dog dog dog", "dog dog dog dog"};
    for (const std::string_view expected : steps) {
        undo(app);
        EXPECT_EQ(texts(app)[0], expected);
    }
}

TEST_F(OneByOneTest, SkipsAndStops) {
    struct Case {
        std::vector<KeyEvent> presses;
        std::string_view text;
        std::string_view status;
    };
    // Enter means yes and Space means no. Running out of matches says "Done" and does not come
    // back to the skipped ones, while Esc or an unused key says "Stopped". Both report only what
    // was replaced.
    const Case cases[] = {
        {{typed(U'y'), typed(U'n'), key(Key::Tag::Esc)}, "cat dog dog dog", "Stopped: replaced 1"},
        {{key(Key::Tag::Enter), typed(U' '), typed(U'N'), typed(U'y')},
         "cat dog dog cat",
         "Done: replaced 2"},
        {{typed(U'y'), typed(U'y'), typed(U'y'), typed(U'y')},
         "cat cat cat cat",
         "Done: replaced 4"},
        {{typed(U'n'), typed(U'n'), typed(U'n'), typed(U'n')},
         "dog dog dog dog",
         "Done: replaced 0"},
        {{typed(U'q')}, "dog dog dog dog", "Stopped: replaced 0"},
    };
    for (const Case& c : cases) {
        App app = four();
        for (const KeyEvent& k : c.presses) step(app, k);
        EXPECT_TRUE(app.screen.is<Screen::Writing>());
        EXPECT_EQ(texts(app)[0], c.text);
        EXPECT_EQ(app.status, c.status);
    }
}

TEST_F(OneByOneTest, ReplacementIsNeverMatchedAgain) {
    App app = make_app({body("Dog dog")});
    app.replace_text = "dog";
    // Whole words are off on purpose: "dog" would match inside the new "Dogs" if the search did
    // not continue past the replacement. The cursor ends at byte 9, the end of "Dogs dogs".
    app.screen = Screen::ReplaceCard{"dogs", 0, false};
    app.replace_card_key(typed(U'o'));
    for (int i = 0; i < 2; ++i) step(app, typed(U'y'));
    EXPECT_EQ(texts(app)[0], "Dogs dogs");
    EXPECT_EQ(app.status, "Done: replaced 2");
    EXPECT_EQ(app.cursor, (Position{0, 9}));
}

TEST_F(OneByOneTest, NothingToDecideOnGoesBackToTheWriting) {
    App app = four();
    app.current_match.reset();  // the match moved aside was never there
    step(app, typed(U'y'));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(texts(app)[0], "dog dog dog dog");

    App stale = four();
    stale.current_match = at(0, 10, 40);  // past the paragraph's end
    step(stale, typed(U'y'));
    EXPECT_TRUE(stale.screen.is<Screen::Writing>());
    EXPECT_EQ(texts(stale)[0], "dog dog dog dog");
}

TEST_F(OneByOneTest, DoneCountsOnlyOnTheReplacingScreen) {
    App app = make_app({body("dog")});
    app.replace_text = "dog";
    // The cursor is past the start of the only match, so none is left. The count of replacements
    // lives in the one-by-one screen, and away from it the message reports 0.
    app.set_cursor(0, 1);
    app.next_replace_match(true);
    EXPECT_EQ(app.status, "Done: replaced 0");
}

// --- A piece that may not be changed -------------------------------------------------------

TEST_F(OneByOneTest, ReadOnlyPieceChangesNothing) {
    const std::filesystem::path piece = writing / "Newer.qw";
    // The format line makes the piece open with newer_format set, which is what the refusals below
    // depend on.
    write_file(piece, "% format: 3\nDog dog DOG.\n");
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece(piece, true));
    ASSERT_TRUE(app.newer_format);
    const std::string refused =
        "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)";
    app.replace_text = "dog";

    app.screen = Screen::ReplaceCard{"cat", 0, true};
    app.replace_card_key(typed(U'a'));
    EXPECT_EQ(app.status, refused);
    EXPECT_EQ(texts(app)[0], "Dog dog DOG.");
    EXPECT_TRUE(app.undo_stack.empty());

    // Clearing the status makes sure the refusal seen next is a new one. Starting one at a time is
    // allowed, since showing a match changes nothing; only the yes is refused.
    app.status.reset();
    app.screen = Screen::ReplaceCard{"cat", 0, true};
    app.replace_card_key(typed(U'o'));
    step(app, typed(U'y'));
    EXPECT_EQ(app.status, refused);
    EXPECT_EQ(app.screen, Screen(Screen::ReplacingOneByOne{"cat", 0, true}));
    // The step's key had already cleared current_match, so the refusal has to put it back.
    // Otherwise the next key would have no match to decide on and would drop back to the writing.
    EXPECT_EQ(app.current_match, at(0, 0, 3)) << "the same match is still to decide on";
    step(app, typed(U'a'));
    EXPECT_EQ(app.status, refused);
    EXPECT_EQ(texts(app)[0], "Dog dog DOG.");
    EXPECT_TRUE(app.undo_stack.empty());
    EXPECT_FALSE(app.modified);
}

}  // namespace
}  // namespace qw::test
