// The dialog cards: naming a piece or a copy, replacing, macros and a file brought in before.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "card_lines.hpp"
#include "qw/commands/command.hpp"
#include "qw/tools/card.hpp"
#include "qw/unicode.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

using K = ParagraphKind;
using test::contents;
using test::joined;
using test::para;

// Joins the span texts in order, so a test can compare a row as it is read, however it was divided
// into spans.
std::string texts(const std::vector<ViewSpan>& spans) {
    std::string out;
    for (const ViewSpan& span : spans) out += span.text;
    return out;
}

// Gives the first panel line containing the text, or null. It reads view.panel without checking
// it, so the view must have a panel, and the pointer leads into that view: keep the view in a
// named variable for as long as the line is used.
const ViewLine* line_holding(const View& view, std::string_view text) {
    for (const ViewLine& line : view.panel->lines)
        if (line.text().find(text) != std::string::npos) return &line;
    return nullptr;
}

class Cards : public test::PieceTest {
  protected:
    // The document is open from Notes.qw in the writing folder, and 70 characters to a line gives
    // cards 56 wide inside. The widths of 56 and 60 expected below rest on this number.
    App make(std::string_view preset, std::vector<Paragraph> paragraphs = {para(K::Body, "x")}) {
        App app(test::doc_of(preset, std::move(paragraphs)), writing / "Notes.qw");
        app.chars_per_line = 70;  // W 56
        return app;
    }
};

TEST(FolderLine, NamesInOrderTheChosenOneMarked) {
    const std::vector<ViewSpan> spans = folder_choice_spans({"Writing", "Home", "USB"}, 1, 56);
    EXPECT_EQ(texts(spans), "Writing · › Home · USB");
    // Bold belongs to the span whose text is exactly the chosen name, so the marker "› " and the
    // dots must stay in spans of their own.
    for (const ViewSpan& span : spans) EXPECT_EQ(span.bold, span.text == "Home" ? 1 : 0);

    // Too long for the card: the chosen one alone.
    const std::vector<std::string> long_names{"A rather long folder", "Home", "Another long name",
                                              "Yet another folder"};
    // Written out in full this row would take 70 characters: names of 20, 4, 17 and 18, three
    // separators of 3, and 2 for the marker. That is over 56, so the other names give way to the
    // key that moves between them.
    EXPECT_EQ(texts(folder_choice_spans(long_names, 1, 56)), "› Home  ·  Another (⇥)");
    // A 19-character name shows 18 and an ellipsis.
    EXPECT_EQ(texts(folder_choice_spans({"Writing", "nineteen characters"}, 1, 56)),
              "Writing · › nineteen character…");
}

TEST_F(Cards, NamingCardForACopy) {
    App app = make("demy");
    app.folder_purpose = FieldKind::SaveCopy;
    app.screen = Screen::Field{Field::with_text("Notes copy"), FieldKind::SaveCopy, 0};
    View view = app.view(30);
    std::vector<std::string> lines = contents(view);
    // Guards the fixed indexes below; a shorter card stops the test here instead of reading past
    // the end of the vector.
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Save a copy as");
    EXPECT_EQ(lines[2], "Notes copy");
    EXPECT_EQ(lines[4], "Keep the copy in:");
    EXPECT_TRUE(lines[5].starts_with("› writing")) << lines[5];
    // The sentence is 72 characters and has to wrap at 56. joined() puts one space after each
    // line, so it can be searched for whole wherever the break falls.
    EXPECT_NE(joined(view).find("The copy takes this name as its title. You carry on writing in "
                                "this one."),
              std::string::npos);
    EXPECT_EQ(lines.back(), "Save (↵)  ·  Somewhere else (⇥)  ·  Back (Esc)");
    EXPECT_FALSE(view.panel->centred);

    // A file where the chosen folder should be.
    test::write_file(root / "Home", "not a folder");
    app.chosen_folder = (root / "Home").string();
    view = app.view(30);
    EXPECT_NE(joined(view).find("“Home” is a file, not a folder, so your copy can't go there. "
                                "Somewhere else (⇥)"),
              std::string::npos)
        << joined(view);
    // The folder that can't be used is still shown as the chosen one, so the writer sees which
    // choice the message is about.
    const ViewLine* folders = line_holding(view, "› Home");
    ASSERT_NE(folders, nullptr);

    // A status message is the body.
    app.status = "That name is taken";
    // chosen_folder still points at the plain file here, so the second check shows that the status
    // takes the place of the folder warning and isn't added to it.
    EXPECT_NE(joined(app.view(30)).find("That name is taken"), std::string::npos);
    EXPECT_EQ(joined(app.view(30)).find("is a file"), std::string::npos);
}

TEST_F(Cards, NamingCardHeadingsByKind) {
    App app = make("demy");
    app.screen = Screen::Field{Field{}, FieldKind::NewDocument, 0};
    // Looks the preset up by id, so the cases don't depend on the order of new_piece_presets. An
    // id that isn't in the list would give the list's size, one past its last index.
    const auto index_of = [](std::string_view id) {
        return static_cast<std::size_t>(
            std::ranges::find(new_piece_presets, id) - new_piece_presets.begin());
    };
    // No preset chosen yet asks the same question as a novel preset such as demy.
    const std::pair<std::optional<std::size_t>, std::string> cases[] = {
        {std::nullopt, "What is your novel called?"},
        {index_of("bbc-screenplay"), "What is your screenplay called?"},
        {index_of("poetry"), "What is your book of poems called?"},
        {index_of("demy"), "What is your novel called?"},
    };
    for (const auto& [preset, heading] : cases) {
        app.new_piece_preset = preset;
        const std::vector<std::string> lines = contents(app.view(30));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], heading);
        EXPECT_EQ(lines.back(), "Begin (↵)  ·  Back (Esc)");
        EXPECT_EQ(std::ranges::count(lines, "Keep the copy in:"), 0);
    }
}

TEST_F(Cards, ReplaceCard) {
    App app = make("demy", {para(K::Body, "A dog, a dogma and the dog's dog.")});
    // Draws the card directly from its arguments, with no screen set. The last argument is the row
    // that is marked: 0 and 1 replace, 2 is the whole-words switch.
    const auto card = [&](std::string_view find, bool words, std::uint8_t choice) {
        return replace_card(app, 30, find, "cat", words, choice);
    };
    // Whole words in "A dog, a dogma and the dog's dog.": "dog" is found before the comma, before
    // the apostrophe and before the full stop, which makes 3, while "dogma" counts only for
    // itself. One is "match"; none takes the plural.
    struct Case {
        std::string_view find;
        bool words;
        std::string count;
    } const counts[] = {{"dogma", true, "1 match"}, {"cow", true, "0 matches"},
                        {"dog", true, "3 matches"}};
    for (const Case& c : counts) {
        const std::vector<std::string> lines = contents(card(c.find, c.words, 0));
        EXPECT_EQ(lines[0], fmt::format("Replace “{}” with “cat”", c.find));
        EXPECT_EQ(lines[2], c.count);
    }

    const View on = card("dog", true, 0);
    const ViewLine* all = line_holding(on, "All of them at once");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->spans[1].text, "› ");
    EXPECT_EQ(all->spans[2].bold, 1);
    // 56 inside and 2 for the frame on each side. contents() cuts trailing blanks, so a row still
    // 56 long there has its key letter in the very last column.
    EXPECT_EQ(char_count(all->text()), 60u);
    EXPECT_TRUE(contents(on)[4].ends_with("A"));  // at the card's inner edge
    EXPECT_EQ(char_count(contents(on)[4]), 56u);
    EXPECT_NE(joined(on).find("Whole words only"), std::string::npos);
    EXPECT_NE(joined(on).find("‹ on ›"), std::string::npos);
    EXPECT_NE(joined(on).find("So “Long” won't change “longer”."), std::string::npos);
    EXPECT_EQ(contents(on).back(), "Replace (↵)  ·  Cancel (Esc)");
    EXPECT_FALSE(on.panel->centred);

    const View off = card("dog", false, 2);
    EXPECT_NE(joined(off).find("‹ off ›"), std::string::npos);
    EXPECT_NE(joined(off).find("Parts of words change too."), std::string::npos);
    // With the switch row marked, Enter changes the setting, so the last line offers Change; on
    // the two replacing rows it offers Replace.
    EXPECT_EQ(contents(off).back(), "Change (↵)  ·  Cancel (Esc)");
    EXPECT_EQ(contents(card("dog", false, 1)).back(), "Replace (↵)  ·  Cancel (Esc)");
    EXPECT_EQ(line_holding(off, "Whole words only")->spans[1].text, "› ");

    // An over-long heading is cut to the card.
    const std::string long_find(80, 'd');
    // The find text alone is 80 characters. This reads panel->lines, which still has the top rule
    // that contents() leaves out, so the heading is at 1 and not 0.
    const View long_card = card(long_find, true, 0);
    EXPECT_EQ(char_count(long_card.panel->lines[1].text()), 60u);

    // The card on the screen takes what Replace looks for and the screen's choices.
    app.replace_text = "dog";
    // The fields are the replacement, the marked row and whole words; the text to find comes from
    // app.replace_text. The two ways of drawing must give the same lines.
    app.screen = Screen::ReplaceCard{"cat", 1, false};
    EXPECT_EQ(contents(app.view(30)), contents(card("dog", false, 1)));
}

TEST(CardLines, AChoiceRowTooLongForTheCardIsNotPadded) {
    // 20 inside is 24 with the frame. The first label has 18 characters and its key text 5, so the
    // gap between them would be 20 - 18 - 5 = -3: the row runs over the edge with no padding,
    // while the short one is filled to exactly 24.
    Card card(20);
    card.choice_row("A label of fifteen", "right", false);
    card.choice_row("Short", "R", false);
    EXPECT_GT(char_count(card.lines[0].text()), 24u);
    EXPECT_EQ(char_count(card.lines[1].text()), 24u);
}

TEST_F(Cards, MacroCards) {
    App app = make("demy");
    app.screen = Screen::MacroKey{};
    EXPECT_NE(joined(app.view(30)).find("None yet."), std::string::npos);

    std::vector<KeyEvent> hello;
    for (char c : std::string_view("Hello")) hello.push_back({Key::typed(static_cast<char32_t>(c))});
    hello.push_back({Key::plain(Key::Tag::Enter)});
    app.macro_table.macros[U'w'] = hello;
    // Filed after W, yet its row is expected just above W's: the list goes by key, not by the
    // order of recording. Arrow presses have no text to show, so the row gives only the number of
    // keys.
    app.macro_table.macros[U'a'] = std::vector<KeyEvent>(3, KeyEvent{Key::plain(Key::Tag::Left)});
    const View list = app.view(30);
    const std::vector<std::string> lines = contents(list);
    EXPECT_EQ(lines[0], "Macros");
    const auto at = std::ranges::find_if(lines, [](const std::string& l) {
        return l.starts_with("  3 keys");
    });
    ASSERT_NE(at, lines.end());
    EXPECT_TRUE(at->ends_with("A"));
    EXPECT_EQ(char_count(*at), 56u);
    ASSERT_NE(at + 1, lines.end());
    // Typed keys are shown as text with Enter as ↵, and Enter counts as a key: 5 letters and 1
    // make 6.
    EXPECT_TRUE((at + 1)->starts_with("  “Hello↵” (6 keys)")) << *(at + 1);
    EXPECT_TRUE((at + 1)->ends_with("W"));
    EXPECT_EQ(lines.back(), "Play (its key)  ·  New (+)  ·  Back (Esc)");
    EXPECT_EQ(joined(list).find("None yet."), std::string::npos);
    EXPECT_FALSE(list.panel->centred);

    app.screen = Screen::MacroName{};
    const std::vector<std::string> named = contents(app.view(30));
    EXPECT_EQ(named[0], "A new macro");
    EXPECT_EQ(named.back(), "Cancel (Esc)");

    App home = App::home();
    home.screen = Screen::MacroKey{};
    // The same card is centred when drawn from home and not when a document is open.
    EXPECT_TRUE(home.view(30).panel->centred);
}

TEST_F(Cards, BroughtInBefore) {
    App app = make("demy");
    // The brought-in file is named with its ending and the piece without: "Notes.fdx" became
    // Notes. The phrase for the day goes into the text as given, here and in the label of the
    // first choice.
    app.screen = Screen::BroughtInBefore{"/media/usb/Notes.fdx", writing / "Notes.qw",
                                         "on Tuesday", 0};
    const View view = app.view(30);
    const std::vector<std::string> lines = contents(view);
    EXPECT_EQ(lines[0], "You've brought this in before");
    EXPECT_NE(joined(view).find("“Notes.fdx” became Notes on Tuesday. Bringing it in again makes "
                                "a new piece from the file as it is now (with anything changed "
                                "in it since); Notes is left as it is."),
              std::string::npos)
        << joined(view);
    EXPECT_NE(joined(view).find("Open the one you brought in on Tuesday (↵)"), std::string::npos);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Bring it in again as a new piece (⇥)");
    EXPECT_EQ(lines.back(), "Cancel (Esc)");
    EXPECT_FALSE(view.panel->centred);

    App home = App::home();
    home.chars_per_line = 70;
    home.screen = app.screen;
    EXPECT_TRUE(home.view(30).panel->centred);
    // Anywhere else only the screen behind shows.
    app.screen = Screen::Writing{};
    // Called directly while another screen is up, the card function must return a view with no
    // panel.
    EXPECT_FALSE(brought_in_before_card(app, 30).panel);
}

}  // namespace
}  // namespace qw
