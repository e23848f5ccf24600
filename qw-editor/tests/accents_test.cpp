// The accent chooser: the forms a letter offers in either case, when holding a letter opens the
// chooser, and taking a form through the key handling.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "key_press.hpp"
#include "qw/tools/accents.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using test::press;

// The forms are compared in order, since a number typed in the chooser picks by position. The
// capital row is shorter for S because the usual capital of ß is the two letters SS, and é offers
// nothing because only plain letters have a row.
TEST(AccentChoices, TheRowOfTheLowerCaseInTheLettersCase) {
    struct Case {
        char32_t letter;
        std::vector<std::string> forms;
    };
    const Case cases[] = {
        {U'e', {"è", "é", "ê", "ë", "ē", "ė", "ę"}},
        {U'E', {"È", "É", "Ê", "Ë", "Ē", "Ė", "Ę"}},
        {U's', {"ß", "ś", "š"}},
        {U'S', {"Ś", "Š"}},
        {U'A', {"À", "Á", "Â", "Ä", "Æ", "Ã", "Å", "Ā"}},
        {U'o', {"ô", "ö", "ò", "ó", "œ", "ø", "ō", "õ"}},
        {U'Y', {"Ÿ"}},
        {U'l', {"ł"}},
        {U'b', {}},
        {U'İ', {}},  // its lower case is two characters
        {U'é', {}},
        {U'1', {}},
    };
    for (const Case& c : cases) EXPECT_EQ(accent_choices(c.letter), c.forms) << int(c.letter);
}

class Accents : public test::PieceTest {
  protected:
    // Builds a piece of one paragraph with the cursor after its last letter, which is the letter
    // the chooser goes by.
    static App app_with(std::vector<qw::Run> runs) {
        Paragraph p;
        p.runs = std::move(runs);
        std::vector<Paragraph> paras{p};
        App app(test::doc_of("", std::move(paras)), std::nullopt);
        app.set_cursor(0, app.paragraph_len(0));
        return app;
    }
    static App app_of(std::string_view text) { return app_with({qw::Run{std::string(text)}}); }
};

TEST_F(Accents, HoldingALetterJustTypedOpensTheChooser) {
    App app = app_of("Caf");
    // The first press types the letter in the ordinary way; only then is there an "e" before the
    // cursor for the hold to match.
    app.handle_key(press("", Key::typed(U'e')));
    EXPECT_TRUE(hold_letter_for_accents(app, U'e'));
    ASSERT_TRUE(app.screen.is<Screen::Accents>());
    EXPECT_EQ(*app.screen.get<Screen::Accents>(), (Screen::Accents{0, U'e'}));

    // Open: its own letter's repeats are swallowed and change nothing; another letter's are not.
    EXPECT_TRUE(hold_letter_for_accents(app, U'e'));
    EXPECT_EQ(*app.screen.get<Screen::Accents>(), (Screen::Accents{0, U'e'}));
    // False tells the caller that the key is still to be handled. The call itself types nothing,
    // so the text stays "Cafe".
    EXPECT_FALSE(hold_letter_for_accents(app, U'a'));
    EXPECT_EQ(app.paragraph_text(0), "Cafe");
}

// Each row breaks one condition for opening. "Cafe" with "e" held would open the chooser but for
// the selection.
TEST_F(Accents, NoChooserWithASelectionOrForAnotherLetter) {
    struct Case {
        std::string_view name;
        std::string_view text;
        char32_t held;
        bool select;
    };
    const Case cases[] = {
        {"a selection", "Cafe", U'e', true},
        {"a letter without forms", "Bob", U'b', false},
        {"another letter before the cursor", "Cafx", U'e', false},
        {"the other case before the cursor", "CafE", U'e', false},
        {"nothing before the cursor", "", U'e', false},
    };
    for (const Case& c : cases) {
        App app = app_of(c.text);
        // The cursor stands at 4, so an anchor at 1 selects "afe".
        if (c.select) app.anchor = Position{0, 1};
        EXPECT_FALSE(hold_letter_for_accents(app, c.held)) << c.name;
        EXPECT_TRUE(app.screen.is<Screen::Writing>()) << c.name;
    }
    App on_menu = app_of("Cafe");
    // The letter before the cursor fits here, so the refusal comes from the screen alone.
    on_menu.screen = Screen::Help{};
    EXPECT_FALSE(hold_letter_for_accents(on_menu, U'e'));
}

TEST_F(Accents, ANumberTakesTheFormInOneUndoStepInTheLettersStyle) {
    App app = app_with({qw::Run{"Un "}, qw::Run{"cafe", true}, qw::Run{" noir"}});
    // "Un " and "cafe" make 3 + 4 = 7, so the cursor is on the border between the bold run and the
    // plain one.
    app.set_cursor(0, 7);
    ASSERT_TRUE(hold_letter_for_accents(app, U'e'));
    // Taken after the chooser has opened, so the one step counted below is the exchange of the
    // letter.
    const std::size_t depth = app.undo_stack.size();
    app.handle_key(press("", Key::typed(U'2')));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.paragraph_text(0), "Un café noir");
    // Offsets count UTF-8 bytes: é takes two where e took one, which moves the cursor from 7 to 8.
    EXPECT_EQ(app.cursor, (Position{0, 8}));
    EXPECT_EQ(app.undo_stack.size(), depth + 1);
    // Still three runs: the new letter joins the bold run instead of starting one of its own.
    ASSERT_EQ(app.doc.paragraphs[0].runs.size(), 3u);
    EXPECT_EQ(app.doc.paragraphs[0].runs[1].text, "café");
    EXPECT_TRUE(app.doc.paragraphs[0].runs[1].bold);
    app.handle_key(press("Ctrl", Key::typed(U'z')));
    EXPECT_EQ(app.paragraph_text(0), "Un cafe noir");
}

// Refusing the repeat leaves the chooser to the key handling, which has to close it and type the
// letter from the same press; "Cafea" shows that the press isn't used up by the closing.
TEST_F(Accents, ARepeatOfAnotherLetterClosesTheChooserAndTypesIt) {
    App app = app_of("Cafe");
    ASSERT_TRUE(hold_letter_for_accents(app, U'e'));
    // The shell hands the repeat on to the key handling when the chooser doesn't take it.
    ASSERT_FALSE(hold_letter_for_accents(app, U'a'));
    app.handle_key(press("", Key::typed(U'a')));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.paragraph_text(0), "Cafea");
}

}  // namespace
}  // namespace qw
