/*
 * Checks the words shown to the writer for paragraph kinds: their names, the hints for a
 * paragraph, and the label and help of the style rows. Wording is compared character for
 * character, so a change to a shown text has to be made here as well. Several lookups take an App,
 * which make_app builds from a few paragraphs and a preset, because one kind can have different
 * names in different presets. The screenplay hint also depends on the cursor, and the style rows
 * are matched by index against the plain Styles submenu.
 */
#include "qw/edit/kind_names.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "qw/commands/submenus.hpp"

namespace qw {
namespace {

using test::body;
using test::make_app;
using test::para;
using K = ParagraphKind;

class KindNames : public test::EditorTest {};

// A preset renames some kinds and leaves the others with a common name. Chapter is an act heading
// in a screenplay but a chapter heading in both the manuscript and the article, while Part changes
// for poetry and not for the screenplay.
TEST_F(KindNames, DisplayNamesFollowThePreset) {
    struct Case {
        std::string_view preset;
        K kind;
        std::string_view name;
    };
    const Case cases[] = {
        {"bbc-screenplay", K::Chapter, "Act heading"},
        {"journal", K::Chapter, "Entry heading"},
        {"poetry", K::Chapter, "Poem title"},
        {"a4-manuscript", K::Chapter, "Chapter heading"},
        {"article", K::Chapter, "Chapter heading"},
        {"poetry", K::Part, "Section title"},
        {"bbc-screenplay", K::Part, "Part heading"},
        {"bbc-screenplay", K::Body, "Action"},
        {"poetry", K::Body, "Verse"},
        {"journal", K::Body, "Text"},
        {"letter", K::LetterDate, "The date"},
        {"a4-manuscript", K::LetterDate, "The date"},
        {"letter", K::Signature, "Your name"},
        {"poetry", K::VerseRight, "Verse, to the right"},
    };
    for (const Case& c : cases) {
        const App app = make_app({body("x"), body("y")}, c.preset);
        EXPECT_EQ(kind_display_name(app, c.kind), c.name) << c.preset;
    }
}

TEST_F(KindNames, PlainAndBodyNames) {
    EXPECT_EQ(plain_kind_name(K::LetterDate), "Date");
    EXPECT_EQ(plain_kind_name(K::Chapter), "Chapter heading");
    // plain_kind_name is given no preset, so Body, whose name depends on one, comes back empty;
    // body_kind_name supplies it from the preset.
    EXPECT_EQ(plain_kind_name(K::Body), "");
    // A bare number cast to the enum also gives an empty name, not some neighbour's.
    EXPECT_EQ(plain_kind_name(static_cast<K>(200)), "");
    EXPECT_EQ(body_kind_name(*Preset::by_name("poetry")), "Verse");
    EXPECT_EQ(body_kind_name(*Preset::by_name("journal")), "Text");
    EXPECT_EQ(body_kind_name(*Preset::by_name("bbc-screenplay")), "Action");
}

TEST_F(KindNames, ScreenplayHintsReadTheCursorParagraph) {
    App app = make_app({para(K::SceneHeading, "INT. HALL - DAY"), para(K::Action, ""),
                        para(K::Action, "She waits."), para(K::Part, "ONE")},
                       "bbc-screenplay");
    // In an empty Action, Enter offers a new scene; in the filled one at index 2 it offers more
    // action. The kind is the same, so the hint has to look at the text too.
    app.set_cursor(1, 0);
    EXPECT_EQ(screenplay_hint(app),
              "Action: what we see and hear  ·  New scene (↵)  ·  Character (⇥)");
    app.set_cursor(2, 0);
    EXPECT_EQ(screenplay_hint(app),
              "Action: what we see and hear  ·  More action (↵)  ·  Character (⇥)");
    // A Part shows Action's hint in a screenplay.
    app.set_cursor(3, 0);
    EXPECT_EQ(screenplay_hint(app), screenplay_kind_hint(K::Action, false));
    app.set_cursor(0, 0);
    EXPECT_EQ(screenplay_hint(app),
              "Scene heading: INT. or EXT., the place, - DAY or - NIGHT  ·  Action (↵ or ⇥)");
}

TEST(KindHints, ArticleAndLetterHints) {
    EXPECT_NE(article_hint(K::Body), article_hint(K::Standfirst));
    EXPECT_EQ(article_hint(K::Chapter), article_hint(K::Body));
    EXPECT_EQ(article_hint(K::Body),
              "The piece itself  ·  Crosshead (Ctrl+Enter)  ·  Change this paragraph (⇥)");
    EXPECT_EQ(letter_hint(K::LetterDate), "The date (today's, ready)  ·  Dear… (↵)");
    EXPECT_EQ(letter_hint(K::Body), "The letter");
    EXPECT_EQ(letter_only_message(K::Salutation), "Only Dear… goes here");
    EXPECT_EQ(letter_only_message(K::Body), "Only the letter's text goes here");
}

TEST_F(KindNames, JournalRewordsThreeStyleEntries) {
    const App journal = make_app({body("x")}, "journal");
    const auto entries = style_help_entries(journal).entries;
    const auto base = submenu_entries(Submenu::Styles, false, false, false, false).entries;
    // This must stop the test, because the loop reads base[i] for each entry and would run past
    // the end of a shorter base.
    ASSERT_EQ(entries.size(), base.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Command& c = entries[i].command;
        if (c.eq(Command::with_kind(Command::Tag::Style, K::Chapter))) {
            EXPECT_EQ(entries[i].label, "Entry heading");
            EXPECT_EQ(entries[i].help,
                      "Starts an entry here, headed by its date or whatever you "
                      "write as its heading.");
            ++changed;
        } else if (c.eq(Command::with_kind(Command::Tag::Style, K::Part))) {
            // Part keeps its label and changes only its help.
            EXPECT_EQ(entries[i].label, base[i].label);
            EXPECT_EQ(entries[i].help,
                      "A heading for a group of entries (a season, a journey…), "
                      "on a page of its own.");
            ++changed;
        } else if (c.eq(Command::with_kind(Command::Tag::Style, K::Body))) {
            EXPECT_EQ(entries[i].help, "An ordinary paragraph of the entry.");
            ++changed;
        } else {
            EXPECT_EQ(entries[i].label, base[i].label);
            EXPECT_EQ(entries[i].help, base[i].help);
        }
    }
    // Without this count the test would still pass if the Chapter, Part or Body row were missing
    // from both lists, since its branch would never run.
    EXPECT_EQ(changed, 3u);

    const App novel = make_app({body("x")}, "a4-manuscript");
    const auto plain = style_help_entries(novel).entries;
    ASSERT_EQ(plain.size(), base.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].label, base[i].label);
        EXPECT_EQ(plain[i].help, base[i].help);
        EXPECT_TRUE(plain[i].command.eq(base[i].command));
    }
    const App poem = make_app({body("x")}, "poetry");
    // Poetry has its own list of styles, so its length is held against that list and not against
    // base.
    EXPECT_EQ(style_help_entries(poem).entries.size(), poetry_style_entries().entries.size());
}

}  // namespace
}  // namespace qw
