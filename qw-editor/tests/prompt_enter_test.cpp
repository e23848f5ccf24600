// Enter in the prompt: the new pieces' files to the byte, copies, the writer's name, the place
// prompt, lengths, the backup command, the writing folder, bringing in and pages.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "prompt_fixture.hpp"
#include "qw/edit/todays_date.hpp"
#include "qw/storage/files.hpp"
#include "qw/tools/prompt.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Positions in the list of presets, as new_piece_preset takes them. If that list is reordered, the
// "% preset:" lines expected below stop matching and these numbers have to follow.
constexpr std::size_t kDemy = 1;
constexpr std::size_t kLetter = 4;
constexpr std::size_t kArticle = 6;
constexpr std::size_t kPoetry = 8;

class PromptEnter : public test::PromptTest {
  protected:
    // A new piece named on the start screen: the file it made, or "" when none.
    std::string new_piece(App& app, std::optional<std::size_t> preset, std::string name) {
        // The preset is set before Enter, which makes the piece at once. An empty result means
        // that no file was made, whether the name was refused or another question came first.
        // switch_to isn't cleared here, so use an App that hasn't made a piece yet.
        app.new_piece_preset = preset;
        enter(app, FieldKind::NewDocument, std::move(name));
        return app.switch_to ? read_file(*app.switch_to) : std::string();
    }
};

// The files are compared to the byte, so the order of the metadata lines counts as well as their
// content. Each block starts a new App, which keeps one piece's settings and switch_to out of the
// next.
TEST_F(PromptEnter, NewPieces) {
    {
        App app = App::home();
        EXPECT_EQ(new_piece(app, kDemy, "Ch. 1: Arrival"),
                  "% preset: demy\n% title: Ch. 1: Arrival\n% author: Ann Test\n");
        // The title keeps the colon as typed, while the file name has a hyphen in its place.
        EXPECT_EQ(app.switch_to, (writing / "Ch. 1- Arrival.qw").string());
    }
    {
        App app = App::home();
        app.settings.flourish = "leaves";
        EXPECT_EQ(new_piece(app, kDemy, "Second"),
                  "% preset: demy\n% title: Second\n% chapter_ornament: leaves\n"
                  "% author: Ann Test\n");
    }
    {
        App app = App::home();
        app.settings.author.reset();
        // A letter gets neither a title nor an author line, even though a name was typed. That is
        // also why a missing author raises no question here.
        EXPECT_EQ(new_piece(app, kLetter, "Dear Sam"), "% preset: letter\n");
        EXPECT_FALSE(app.settings.name_asked) << "no name asked for a letter";
    }
    {
        App app = App::home();
        const std::string text = new_piece(app, kArticle, "Rain");
        // Just the end of the file is checked, leaving the article's other metadata free to
        // change. The cursor "1:0" is the start of the second paragraph, counting from 0: the
        // empty standfirst, as the headline is already filled in.
        EXPECT_TRUE(
            text.ends_with("% author: Ann Test\n% cursor: "
                           "1:0\n{Headline}Rain\n{Standfirst}\n{Byline}Ann Test\n\n"))
            << text;
    }
    {
        App app = App::home();
        app.settings.author.reset();
        // With the name already asked for, a missing author no longer holds the piece up: it is
        // made at once, without an author line.
        app.settings.name_asked = true;
        EXPECT_EQ(new_piece(app, kPoetry, "Odes"),
                  "% preset: poetry\n% title: Odes\n% cursor: 0:0\n{Chapter}\n");
    }
}

// The question comes between naming a piece and making it. The piece waits in pending_new_piece,
// and Enter on the name then finishes it, whether or not a name was given.
TEST_F(PromptEnter, TheWritersNameIsAskedOnce) {
    App app = App::home();
    app.settings.author.reset();
    app.settings.name_asked = false;
    EXPECT_EQ(new_piece(app, kPoetry, "Odes"), "");
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->kind, FieldKind::NewAuthor);
    EXPECT_EQ(field_label(FieldKind::NewAuthor), "Your name, as it goes on the title page:");
    ASSERT_TRUE(app.pending_new_piece);
    // Enter on the empty field counts as an answer. The piece is made without an author, and
    // "name_asked = on" goes into the settings file so the question isn't repeated.
    key(app, Key::Tag::Enter);
    ASSERT_TRUE(app.switch_to);
    EXPECT_EQ(read_file(*app.switch_to),
              "% preset: poetry\n% title: Odes\n% cursor: 0:0\n{Chapter}\n");
    EXPECT_TRUE(app.settings.name_asked);
    EXPECT_NE(read_file(config / "settings").find("name_asked = on"), std::string::npos);

    App named = App::home();
    named.settings.author.reset();
    // The first half saved the answer to the settings file, so it is taken back in this App to
    // have the question come up again.
    named.settings.name_asked = false;
    (void)new_piece(named, kDemy, "Tale");
    // The spaces around the name are dropped both in the piece and in the setting.
    show_prompt(named, FieldKind::NewAuthor, " Ann Quill ");
    key(named, Key::Tag::Enter);
    ASSERT_TRUE(named.switch_to);
    EXPECT_EQ(read_file(*named.switch_to), "% preset: demy\n% title: Tale\n% author: Ann Quill\n");
    EXPECT_EQ(named.settings.author, "Ann Quill");
}

// A refused name leaves the prompt open with a reason, and no file is made or changed. The text
// typed stays in the field when it can be corrected.
TEST_F(PromptEnter, NewPiecesRefused) {
    write_file(writing / "Notes.qw", "% preset: demy\n");
    App app = App::home();
    EXPECT_EQ(new_piece(app, kDemy, "Notes"), "");
    EXPECT_EQ(app.status, "Notes already exists: another name  ·  Open it from the list (Esc)");
    EXPECT_EQ(prompt(app)->field.text, "Notes");
    EXPECT_EQ(read_file(writing / "Notes.qw"), "% preset: demy\n");

    // Without its spaces and its extension nothing is left of this name, so it counts as empty and
    // the field is cleared.
    EXPECT_EQ(new_piece(app, kDemy, "  .qw"), "");
    EXPECT_EQ(app.status, "It needs a name  ·  Back (Esc)");
    EXPECT_EQ(prompt(app)->field.text, "");

    write_file(home / "file", "x");
    // The chosen folder is really a file, so nothing can be made inside it. The message names the
    // kind of piece, "book of poems" for the poetry preset.
    app.chosen_folder = (home / "file").string();
    EXPECT_EQ(new_piece(app, kPoetry, "Odes"), "");
    EXPECT_EQ(app.status,
              "“file” is a file, not a folder, so your book of poems can't go there. Choose "
              "another in Settings, under Kept in.");
}

// folder_purpose says which prompt asked for a place, and prompt_reply holds the name typed there.
// Once the place is accepted, that prompt comes back with the name filled in and one more Enter
// makes the piece.
TEST_F(PromptEnter, ThePlacePromptReturnsToTheName) {
    App app = App::home();
    app.folder_purpose = FieldKind::NewDocument;
    app.prompt_reply = "Storm";
    enter(app, FieldKind::PiecePlace, "~/Elsewhere");
    EXPECT_EQ(app.chosen_folder, (home / "Elsewhere").string());
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->kind, FieldKind::NewDocument);
    EXPECT_EQ(prompt(app)->field.text, "Storm");
    key(app, Key::Tag::Enter);
    // Nothing made the Elsewhere folder beforehand, so the new piece has to bring its folder into
    // being.
    EXPECT_TRUE(fs::exists(home / "Elsewhere" / "Storm.qw"));

    write_file(home / "file", "x");
    app.folder_purpose = FieldKind::SaveCopy;
    // A bare name, with no "~/", still finds the file in the home folder. The refusal takes its
    // wording from folder_purpose, "your copy" here, and the place prompt stays open.
    enter(app, FieldKind::PiecePlace, "file");
    EXPECT_EQ(app.status,
              "“file” is a file, not a folder, so your copy can't go there. Type another place, or "
              "Back (Esc)");
    EXPECT_EQ(prompt(app)->kind, FieldKind::PiecePlace);
}

class Copies : public test::PromptTest {
  protected:
    App story() { return piece("My Story", "% preset: demy\n% title: My Story\nOnce.\n"); }
};

// An ordinary copy takes the text, the title and the cursor, set to 0:2 beforehand, while the App
// stays with the original file.
TEST_F(Copies, ACopyOfThePiece) {
    App app = story();
    app.set_cursor(0, 2);
    const std::string name = "My Story, " + todays_date_text();
    enter(app, FieldKind::SaveCopy, name);
    EXPECT_EQ(app.status,
              "Saved a copy as " + name + ", in Writing. You carry on writing in this one");
    const Document copy = Document::parse(read_file(writing / (name + ".qw")));
    EXPECT_EQ(copy.metadata.at("title"), "My Story");
    EXPECT_EQ(copy.metadata.at("cursor"), "0:2");
    EXPECT_EQ(app.path, writing / "My Story.qw");

    // Both "/" and ":" become hyphens in the file name. The message gives the name as typed and
    // then the file's own, so the writer can find it.
    enter(app, FieldKind::SaveCopy, "a/b:c");
    EXPECT_TRUE(fs::exists(writing / "a-b-c.qw"));
    EXPECT_EQ(app.status,
              "Saved a copy as a/b:c, in Writing; a file's name can't hold “/” or “:”, so its file "
              "is “a-b-c”. You carry on writing in this one");

    // This is the original's own name, so accepting it would write the copy over the piece being
    // worked on.
    enter(app, FieldKind::SaveCopy, "My Story");
    EXPECT_EQ(app.status,
              "There's already a piece called “My Story” in Writing: another name, please");
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->kind, FieldKind::SaveCopy);
}

TEST_F(Copies, AnUnsaveablePieceCarriesOnInItsCopy) {
    App app = story();
    test::PieceTest::type(app, "More ");
    // A failed autosave marks the original as one that can't be saved. That turns the copy from a
    // side file into the piece itself: the path, the lock and the saved state move over to it.
    app.autosave_failed_at = now();
    ASSERT_TRUE(app.modified);
    ASSERT_TRUE(app.piece_lock && app.piece_lock->path);
    enter(app, FieldKind::SaveCopy, "Kept");
    EXPECT_EQ(app.path, writing / "Kept.qw");
    EXPECT_FALSE(app.modified);
    EXPECT_FALSE(app.autosave_failed_at);
    EXPECT_TRUE(app.status->starts_with("Kept as Kept, in Writing. You carry on writing in it"));
    ASSERT_TRUE(app.piece_lock && app.piece_lock->path);
    EXPECT_EQ(*app.piece_lock->path, writing / "Kept.qw") << "the lock moved with the path";
    EXPECT_NE(read_file(writing / "Kept.qw").find("More Once."), std::string::npos);
    // The next save goes to the copy and finds nothing changed outside.
    test::PieceTest::type(app, "x");
    // The save succeeds only if the App has taken over the copy's state on disk as its own. The
    // "x" lands after "More ", so the cursor came through the move too.
    ASSERT_TRUE(app.save_piece(SaveOptions{}));
    EXPECT_NE(read_file(writing / "Kept.qw").find("More xOnce."), std::string::npos);
}

// A piece in format 3 can't be changed here, but a copy can be. The message therefore sends the
// writer to the copy instead of saying that they carry on in the original.
TEST_F(Copies, ACopyOfANewerPieceAndAFailedWrite) {
    App app = piece("New", "% format: 3\n% preset: demy\n% title: New\nText.\n");
    ASSERT_TRUE(app.newer_format);
    enter(app, FieldKind::SaveCopy, "Older");
    // Marked as a format this version writes (the text format then names it by its verse), so
    // the copy opens to be changed.
    EXPECT_LE(Document::parse(read_file(writing / "Older.qw")).format_version(), 2u);
    EXPECT_FALSE(open(writing / "Older.qw").newer_format);
    EXPECT_EQ(app.status,
              "Saved a copy as Older, in Writing  ·  Carry on in it from Your writing (Ctrl+O)");

    // The disk is made to look full at the write step of the atomic save, to check that a failed
    // copy leaves no file under its name.
    inject_atomic_write_failure(AtomicWriteStep::Write, ENOSPC);
    enter(app, FieldKind::SaveCopy, "Failed");
    // Switched off before the checks, because the injected failure would otherwise reach later
    // writes as well.
    inject_atomic_write_failure(AtomicWriteStep::None, 0);
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->starts_with("Couldn't keep a copy")) << *app.status;
    EXPECT_FALSE(fs::exists(writing / "Failed.qw"));
}

TEST_F(Copies, TheWritersNameFromTheMoreMenu) {
    App app = piece("Tale", "% author: Ann Test\n% preset: demy\n% title: Tale\nText.\n");
    // Marks the author on the piece as having come from the settings, so a new name in the
    // settings replaces it there too.
    app.name_from_settings = true;
    enter(app, FieldKind::YourName, "Ann Quill");
    EXPECT_EQ(app.status, "Ann Quill on this piece's title page too");
    EXPECT_EQ(app.doc.metadata.at("author"), "Ann Quill");
    EXPECT_TRUE(app.modified);
    EXPECT_TRUE(app.screen.is<Screen::Menu>());

    // This author was written into the piece by someone else, so the new name goes to the settings
    // alone and the reply is just a greeting by first name.
    App other = piece("Other", "% author: Someone\n% preset: demy\nText.\n");
    enter(other, FieldKind::YourName, "Ann Quill");
    EXPECT_EQ(other.status, "Hello, Ann");
    EXPECT_EQ(other.doc.metadata.at("author"), "Someone");

    // A piece this program may not change keeps its author; the setting still changes.
    App newer = piece("Newer", "% author: Ann Quill\n% format: 3\n% preset: demy\nText.\n");
    // The flag would allow the author to change, but format 3 comes first: the piece stays
    // unmodified while the setting takes the new name.
    newer.name_from_settings = true;
    enter(newer, FieldKind::YourName, "Ann Third");
    EXPECT_EQ(newer.doc.metadata.at("author"), "Ann Quill");
    EXPECT_FALSE(newer.modified);
    EXPECT_EQ(newer.settings.author, "Ann Third");
    // The author on the piece matches the old name in both calls. In the second the new name is
    // the same as well, so there is nothing to replace.
    EXPECT_TRUE(piece_author_is_old_name("B", {{"author", "A"}}, "A"));
    EXPECT_FALSE(piece_author_is_old_name("A", {{"author", "A"}}, "A"));
}

TEST(CommissionedLength, Cases) {
    // No value means that the text was refused. One million is still accepted and two million
    // isn't; 2.5 rounds up to 3, and "k" multiplies by a thousand, so "1.2k" gives 1200. Zero is a
    // proper answer, because the length prompt uses it to remove the length. Hexadecimal, "inf"
    // and "nan" are refused, though a general number parser may take them.
    const struct {
        const char* typed;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {"1,200", 1200},
        {"1200 words", 1200},
        {"1.2k", 1200},
        {"2k words", 2000},
        {"0", 0},
        {"+15", 15},
        {"1e3", 1000},
        {"-5", std::nullopt},
        {"lots", std::nullopt},
        {"2,000,000", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"1,000,000", 1000000},
        {"2.5", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_commissioned_length(c.typed), c.length) << c.typed;
}

class MoreEnters : public test::PromptTest {};

TEST_F(MoreEnters, Lengths) {
    App app = piece("Feature", "% preset: article\n% title: Feature\nText.\n");
    // The metadata holds plain digits, "2000", whatever form was typed, and the message puts the
    // comma back for reading.
    enter(app, FieldKind::Length, "2k words");
    EXPECT_EQ(app.doc.metadata.at("length"), "2000");
    EXPECT_EQ(app.status,
              "Counting towards 2,000 words (the piece itself, not the headline, standfirst or "
              "byline)");
    EXPECT_TRUE(app.modified);
    // A refused length leaves the earlier 2000 in place. The message quotes what was typed without
    // the spaces around it.
    enter(app, FieldKind::Length, " lots ");
    EXPECT_EQ(app.status, "“lots” isn't a number of words, so the length is as it was");
    EXPECT_EQ(app.doc.metadata.at("length"), "2000");
    // Zero takes the metadata line out altogether instead of storing "0".
    enter(app, FieldKind::Length, "0");
    EXPECT_FALSE(app.doc.metadata.contains("length"));
    EXPECT_EQ(app.status, "No length set: the status line counts the words");

    // A piece in a newer format refuses the change before anything is touched, so it has no length
    // and isn't modified.
    App newer = piece("Newer", "% format: 3\n% preset: article\nText.\n");
    enter(newer, FieldKind::Length, "1200");
    EXPECT_FALSE(newer.doc.metadata.contains("length"));
    EXPECT_FALSE(newer.modified);
    EXPECT_EQ(newer.status,
              "Written by a newer Quenwick: update to change it  ·  Save a copy (Ctrl+Shift+S)");
}

TEST_F(MoreEnters, TheBackupCommand) {
    App app = App::home();
    app.cloud_remote = "drive:";
    // The slash at the end is dropped before the folder is joined to the remote, which gives
    // "drive:Writing". "{file}" goes into the setting as it stands.
    enter(app, FieldKind::CloudFolder, "Writing/");
    EXPECT_EQ(app.settings.sync, "rclone copy {file} drive:Writing");
    EXPECT_EQ(app.status,
              "Backing up to drive:Writing after you save  ·  Send the first copy now (Ctrl+S)");
    EXPECT_NE(read_file(config / "settings").find("sync = rclone copy {file} drive:Writing"),
              std::string::npos);
    // The remote is used up by each successful answer, so it has to be set again. The last step
    // leaves it out and shows that the command then stays as it was.
    app.cloud_remote = "drive:";
    enter(app, FieldKind::CloudFolder, "My Docs");
    // The space in the folder's name would split the command in two places, so the remote and
    // folder are quoted together as one argument.
    EXPECT_EQ(app.settings.sync, "rclone copy {file} 'drive:My Docs'");
    app.status.reset();
    enter(app, FieldKind::CloudFolder, "Other");
    EXPECT_EQ(app.settings.sync, "rclone copy {file} 'drive:My Docs'") << "no remote, nothing";
    EXPECT_FALSE(app.status);
}

TEST_F(MoreEnters, TheWritingFolderFromTheNewPiecePrompt) {
    App app = App::home();
    // The name typed before the writer went off to choose a folder. It must come back in the new
    // piece prompt and then be cleared, so that it can't turn up in a later one.
    app.prompt_reply = "Storm";
    enter(app, FieldKind::WritingFolder, "~/Elsewhere");
    EXPECT_EQ(app.writing_dir(), home / "Elsewhere");
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->kind, FieldKind::NewDocument);
    EXPECT_EQ(prompt(app)->field.text, "Storm");
    EXPECT_FALSE(app.prompt_reply);
}

TEST_F(MoreEnters, BringingIn) {
    App app = App::home();
    write_file(home / "notes.txt", "Some notes.\n");
    enter(app, FieldKind::BringIn, "notes.txt");
    EXPECT_TRUE(app.switch_to) << app.status.value_or("");
    app.switch_to.reset();
    // Both places searched are named in the message, and the text stays in the field to be
    // corrected.
    enter(app, FieldKind::BringIn, "nope.txt");
    EXPECT_EQ(app.status,
              "Couldn't find “nope.txt” in Writing or your home folder. Finish a name (⇥)");
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->field.text, "nope.txt");

    // A "~" followed by a name means that user's home folder. An unknown user gets a message of
    // its own, because no folder was there to search.
    enter(app, FieldKind::BringIn, "~no-such-user-here/notes.txt");
    EXPECT_EQ(app.status,
              "Couldn't find ~no-such-user-here/notes.txt: there is no user no-such-user-here");
}

// Page numbers out of range go to the nearest page: 0 to the first and 999 to the last, with a
// message in the second case.
TEST_F(MoreEnters, GoingToAPage) {
    std::string text = "% preset: demy\n";
    for (int i = 0; i < 120; ++i) text += "A line of the story that fills the page in time.\n";
    App app = piece("Long", text);
    ASSERT_TRUE(app.layout && app.layout->pages);
    const std::size_t pages = app.layout->pages->size();
    ASSERT_GE(pages, 2u);
    // The cursor starts well inside the text, so that arriving at 0:0 shows a real move. It is put
    // back before the next jump for the same reason.
    app.set_cursor(50, 3);
    enter(app, FieldKind::GotoPage, "0");
    EXPECT_EQ(app.cursor, (Position{0, 0}));
    app.set_cursor(50, 3);
    // Twenty nines are more than a 64-bit number can hold, unlike 999, which is read properly and
    // taken to the last page.
    enter(app, FieldKind::GotoPage, std::string(20, '9'));
    EXPECT_EQ(app.cursor, (Position{0, 0})) << "too large to hold reads as 1";
    app.status.reset();
    enter(app, FieldKind::GotoPage, "999");
    const PlacedLine& first = app.layout->pages->back().lines.front();
    EXPECT_EQ(app.cursor.paragraph, first.paragraph);
    EXPECT_EQ(app.status, fmt::format("The book has {} pages; this is the last", pages));
    app.status.reset();
    // Pages are counted from 1 in the prompt and from 0 in the layout, so page 2 is index 1. The
    // cursor goes to the paragraph of that page's first line.
    enter(app, FieldKind::GotoPage, "2");
    EXPECT_EQ(app.cursor.paragraph, (*app.layout->pages)[1].lines.front().paragraph);
    EXPECT_FALSE(app.status);

    App empty = App::home();
    // Without a layout there are no pages to look in, so the call must return with the cursor
    // where it was.
    empty.layout.reset();
    empty.go_to_page(3);
    EXPECT_EQ(empty.cursor, (Position{0, 0}));
}

}  // namespace
}  // namespace qw
