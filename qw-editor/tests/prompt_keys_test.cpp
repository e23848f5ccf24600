// The prompt's keys: digits only for pages, copy and paste in a field, path completion, the
// copy's folders, where each Esc leads, and a refused Enter keeping the field as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "prompt_fixture.hpp"
#include "qw/analytics/feedback.hpp"
#include "qw/tools/prompt.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::press;

class PromptKeys : public test::PromptTest {};

// The filter works per character, both for keys and for a paste. Typing "1a2" one key at a time
// leaves "12", and pasting "12a3" drops only the letter, so "123" goes in with the cursor behind
// its last digit.
TEST_F(PromptKeys, PageNumbersTakeDigitsOnly) {
    App app = App::home();
    show_prompt(app, FieldKind::GotoPage, "");
    type_into(app, "1a2");
    EXPECT_EQ(prompt(app)->field.text, "12");
    // Ctrl+V in a prompt takes its text from last_copied, so setting that field replaces an
    // earlier copy.
    app.last_copied = "12a3";
    show_prompt(app, FieldKind::GotoPage, "");
    ctrl(app, U'v');
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->field.text, "123");
    EXPECT_EQ(prompt(app)->field.cursor, 3u);
}

TEST_F(PromptKeys, CopyCutAndPaste) {
    App app = App::home();
    // One letter more than the preview keeps: the status shows 30 and an ellipsis, while
    // clipboard_out and last_copied must get all 31.
    const std::string long_text(31, 'w');
    show_prompt(app, FieldKind::Find, long_text, true);
    ctrl(app, U'c');
    EXPECT_EQ(app.status, "Copied “" + std::string(30, 'w') + "…”");
    EXPECT_EQ(app.clipboard_out, long_text);
    EXPECT_EQ(app.last_copied, long_text);
    // Exactly 30 characters is the limit and comes back without an ellipsis.
    EXPECT_EQ(clip_preview(std::string(30, 'w')), std::string(30, 'w'));
    EXPECT_EQ(clip_preview("ééé"), "ééé");

    // The last argument builds the field through Field::with_text, which leaves the text selected;
    // without a selection Ctrl+X would have nothing to cut.
    show_prompt(app, FieldKind::Find, "cut me", true);
    ctrl(app, U'x');
    EXPECT_EQ(app.status, "Cut “cut me”");
    EXPECT_EQ(prompt(app)->field.text, "");

    // Here the text is set with a cursor but no anchor, so nothing is selected and the copy only
    // explains how to select.
    show_prompt(app, FieldKind::Find, "nothing chosen");
    ctrl(app, U'c');
    EXPECT_EQ(app.status, "Select some first  ·  A word (Shift+←)  ·  All of it (Ctrl+A)");

    // A one-line prompt takes the paste up to its first line break. The carriage return belongs to
    // that break, so it must not stay behind as "one\r".
    app.last_copied = "one\r\ntwo";
    show_prompt(app, FieldKind::Find, "");
    ctrl(app, U'v');
    EXPECT_EQ(prompt(app)->field.text, "one");

    app.last_copied.reset();
    // Cleared so that the message checked below can only come from this paste.
    app.status.reset();
    show_prompt(app, FieldKind::Find, "");
    ctrl(app, U'v');
    EXPECT_EQ(app.status, "Nothing to paste. Copy (Ctrl+C) something first");
}

// The typed text has no folder in it, yet the names are found in the writing folder, where the
// files are made. What Tab does depends on the number of matches: several are listed in the
// status, a single one is filled in, none gives a message.
TEST_F(PromptKeys, TabCompletesAPathToBringIn) {
    App app = App::home();
    // Seven names with "a" and four with "b" stand on both sides of the limit: the status lists
    // four names and adds an ellipsis only when there are more.
    for (const char* name : {"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt", "a6.txt", "a7.txt",
                             "b1.txt", "b2.txt", "b3.txt", "b4.txt"})
        test::write_file(writing / name, "x");
    show_prompt(app, FieldKind::BringIn, "a");
    key(app, Key::Tag::Tab);
    EXPECT_EQ(app.status, "a1.txt · a2.txt · a3.txt · a4.txt …");
    show_prompt(app, FieldKind::BringIn, "b");
    key(app, Key::Tag::Tab);
    EXPECT_EQ(app.status, "b1.txt · b2.txt · b3.txt · b4.txt");
    // A single match must leave the status unset, so the list from the step before has to go
    // first.
    app.status.reset();
    show_prompt(app, FieldKind::BringIn, "a7");
    key(app, Key::Tag::Tab);
    EXPECT_EQ(prompt(app)->field.text, "a7.txt");
    EXPECT_EQ(prompt(app)->field.cursor, 6u);
    EXPECT_FALSE(app.status);
    show_prompt(app, FieldKind::BringIn, "zz");
    key(app, Key::Tag::Tab);
    EXPECT_EQ(app.status, "Nothing there starts like that");
    EXPECT_EQ(prompt(app)->kind, FieldKind::BringIn);
}

// Tab steps forward through the folders offered for the copy and Shift+Tab steps back. An unset
// chosen_folder stands for the usual place.
TEST_F(PromptKeys, TabGoesRoundTheCopysFolders) {
    App app = piece("My Story", "% preset: demy\n% title: My Story\nText.\n");
    app.folder_purpose = FieldKind::SaveCopy;
    const auto rows = app.folder_choices();
    ASSERT_GE(rows.size(), 2u);
    // Starting on the last row makes one Tab enough to test the wrap: forward to the usual place,
    // then Shift+Tab back to this same row.
    app.chosen_folder = folder_choice_path(rows, rows.size() - 1);
    show_prompt(app, FieldKind::SaveCopy, "Copy");
    key(app, press("", Key::Tag::Tab));
    EXPECT_FALSE(app.chosen_folder) << "past the last row: the usual place";
    key(app, press("Shift", Key::Tag::Tab));
    EXPECT_EQ(app.chosen_folder, folder_choice_path(rows, rows.size() - 1));
    // Changing the folder leaves the typed name alone.
    EXPECT_EQ(prompt(app)->field.text, "Copy");
}

// Three fields carry the way back from the place prompt: folder_purpose says which prompt to
// reopen, prompt_reply holds the name typed there, and kept_text_was_selected says whether the
// name is selected again.
TEST_F(PromptKeys, EscFromThePlaceGivesTheNameBack) {
    App app = App::home();
    for (const bool selected : {true, false}) {
        app.folder_purpose = FieldKind::NewDocument;
        app.prompt_reply = "Storm";
        app.kept_text_was_selected = selected;
        show_prompt(app, FieldKind::PiecePlace, "~/Elsewhere");
        key(app, Key::Tag::Esc);
        ASSERT_TRUE(prompt(app));
        EXPECT_EQ(prompt(app)->kind, FieldKind::NewDocument);
        EXPECT_EQ(prompt(app)->field.text, "Storm");
        EXPECT_EQ(prompt(app)->field.cursor, 5u);
        // A selection runs from anchor to cursor, so anchor 0 with cursor 5 covers all of "Storm";
        // without one the anchor is unset.
        EXPECT_EQ(prompt(app)->field.anchor,
                  selected ? std::optional<std::size_t>(0) : std::nullopt);
        EXPECT_FALSE(app.prompt_reply);
    }
}

// Where Esc leads depends on name_from_settings. When it is on, the prompt goes back to a menu and
// the flag is cleared; when it is off, Esc counts as an answer and the name is not asked for
// again.
TEST_F(PromptKeys, EscFromTheWritersName) {
    App app = piece("Notes", "% preset: demy\nText.\n");
    app.name_from_settings = true;
    show_prompt(app, FieldKind::YourName, "Ann");
    key(app, Key::Tag::Esc);
    EXPECT_TRUE(app.screen.is<Screen::Menu>());
    EXPECT_FALSE(app.name_from_settings);

    app.menu.reset();
    app.settings.author.reset();
    app.settings.name_asked = false;
    show_prompt(app, FieldKind::YourName, "Ann");
    key(app, Key::Tag::Esc);
    EXPECT_TRUE(app.settings.name_asked) << "asked once, not again";
    EXPECT_FALSE(app.settings.author);
    // The flag must reach the settings file too, or the next App to read the file would ask again.
    EXPECT_NE(test::read_file(config / "settings").find("name_asked = on"), std::string::npos);
}

TEST_F(PromptKeys, EscAndF7FromTheSuggestionBox) {
    App app = piece("Notes", "% preset: demy\nText.\n");
    const std::optional<fs::path> picture = feedback_picture_path();
    ASSERT_TRUE(picture);
    // The test puts a file where the screenshot would be; only its existence matters, since Esc
    // has to delete it.
    test::write_file(*picture, "png");
    app.open_feedback_field();
    type_into(app, "Hi");
    key(app, Key::Tag::Esc);
    EXPECT_EQ(app.status, "Not sent");
    EXPECT_FALSE(fs::exists(*picture));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_FALSE(app.feedback_open);

    app.status.reset();
    // Left with F7 and with nothing typed, the box closes without the "Not sent" message.
    app.open_feedback_field();
    key(app, press("", Key::function(7)));
    EXPECT_FALSE(app.status);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
}

TEST_F(PromptKeys, TheCommonEscForgetsTheNewPieceAndLeadsBack) {
    App app = App::home();
    app.pending_new_piece = PendingNewPiece{writing / "A.qw", "demy", "A"};
    app.prompt_reply = "A";
    show_prompt(app, FieldKind::NewAuthor, "");
    key(app, Key::Tag::Esc);
    EXPECT_FALSE(app.pending_new_piece);
    EXPECT_FALSE(app.prompt_reply) << "no later folder prompt comes back to it";
    ASSERT_TRUE(app.screen.is<Screen::Menu>()) << "the start screen shows the kinds of piece";
    ASSERT_TRUE(app.menu);
    // Screen::Menu alone doesn't tell which menu is open; an entry with NewDocumentAs identifies
    // the one with the kinds of piece.
    EXPECT_TRUE(std::ranges::any_of(app.menu->entries, [](const MenuEntry& e) {
        return e.command.tag == Command::Tag::NewDocumentAs;
    }));

    // F7 in a prompt opened from a menu goes back to the menu.
    show_prompt(app, FieldKind::Find, "x");
    key(app, press("", Key::function(7)));
    EXPECT_TRUE(app.screen.is<Screen::Menu>());

    // An App opened on a piece has no menu behind its prompt, so Esc leads to the writing.
    App writing_app = piece("Notes", "% preset: demy\nText.\n");
    show_prompt(writing_app, FieldKind::WritingFolder, "~/x");
    key(writing_app, Key::Tag::Esc);
    EXPECT_TRUE(writing_app.screen.is<Screen::Writing>());
}

TEST_F(PromptKeys, ARefusedEnterKeepsTheCursorAndSelection) {
    // The name typed below is already taken by this file, which is what makes the prompt refuse
    // it.
    test::write_file(writing / "Notes.qw", "% preset: demy\n");
    App app = App::home();
    Field field;
    field.text = "Notes";
    // Cursor 2 and anchor 4 select "te" backwards, with neither end at an edge of the text. A
    // field rebuilt from its text alone would differ, and the comparison of whole fields would
    // show it.
    field.cursor = 2;
    field.anchor = 4;
    app.screen = Screen::Field{field, FieldKind::NewDocument, 0};
    // F2 submits the prompt here; the refusal in the status shows that the name was checked.
    key(app, press("", Key::function(2)));
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->field, field);
    EXPECT_EQ(app.status, "Notes already exists: another name  ·  Open it from the list (Esc)");
}

TEST_F(PromptKeys, EditedFieldsScrollToKeepTheCursorInSight) {
    App app = App::home();
    // A fixed, narrow line makes 60 letters too many for the field, so it has to scroll.
    app.chars_per_line = 40;
    show_prompt(app, FieldKind::Find, "");
    type_into(app, std::string(60, 'x'));
    const std::size_t width = app.field_width(FieldKind::Find);
    // The stored scroll must already be what line_view gives for this width, so that asking again
    // moves nothing.
    EXPECT_EQ(prompt(app)->field.scroll, prompt(app)->field.line_view(width));
    EXPECT_GT(prompt(app)->field.scroll, 0u);
}

}  // namespace
}  // namespace qw
