/*
 * Follows a foreign file on its way to becoming a piece: a free name is picked, the size is
 * checked, the text is converted, the .qw file is created exclusively and the pair of source and
 * piece is recorded. The early tests call the storage functions directly, and the later ones drive
 * the same path through App. The record file links them, because opening a source that has a row
 * there and a surviving piece leads to a card offering that piece instead of a second conversion.
 * Sources, pieces and the record lie in the test's own home, writing and data folders.
 */
#include "qw/storage/bring_in.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <csignal>

#include "qw/app.hpp"
#include "qw/docx.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/labels.hpp"
#include "qw/storage/settings.hpp"
#include "qw/storage/text.hpp"
#include "qw/storage/versions.hpp"
#include "qw/text_format.hpp"
#include "test_home.hpp"
#include "usage_outbox.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class BringIn : public test::TestHome {
  protected:
    // This only names the path. The file appears once something is recorded, so a test can check
    // that a refused file left no record at all.
    fs::path record() const { return data / "brought-in.tsv"; }
};

TEST_F(BringIn, PiecePathTakesTheFirstFreeName) {
    // The function picks a name without creating anything, so the test writes each file itself to
    // make the next call move on from "Draft" to "Draft (2)" and "Draft (3)".
    EXPECT_EQ(brought_in_piece_path(writing, "Draft"), writing / "Draft.qw");
    write_file(writing / "Draft.qw", "x");
    EXPECT_EQ(brought_in_piece_path(writing, "Draft"), writing / "Draft (2).qw");
    write_file(writing / "Draft (2).qw", "x");
    EXPECT_EQ(brought_in_piece_path(writing, "Draft"), writing / "Draft (3).qw");
    // A dangling link is taken: the exclusive create would fail on it.
    fs::create_symlink(root / "nowhere", writing / "Notes.qw");
    EXPECT_EQ(brought_in_piece_path(writing, "Notes"), writing / "Notes (2).qw");
}

TEST_F(BringIn, KindNames) {
    // The extension is matched without regard to case. Kinds without a name of their own, and
    // paths with no extension, all fall back to "file".
    const struct {
        const char* path;
        std::string_view name;
    } cases[] = {{"a.DOCX", "Word file"},
                 {"a.fdx", "Final Draft file"},
                 {"a.Fountain", "Fountain file"},
                 {"a.spmd", "Fountain file"},
                 {"a.txt", "file"},
                 {"a.md", "file"},
                 {"a", "file"},
                 {"a.pdf", "file"}};
    for (const auto& c : cases) EXPECT_EQ(source_kind_name(c.path), c.name) << c.path;
}

TEST_F(BringIn, RecordFindsTheNewestPieceThatStillExists) {
    const fs::path source = home / "story.docx";
    write_file(source, "x");
    const fs::path first = writing / "Story.qw";
    const fs::path second = writing / "Story (2).qw";
    write_file(first, "");
    write_file(second, "");
    EXPECT_FALSE(find_brought_in(source));
    record_brought_in(source, first);
    // Named by another way to the same file, it is still recognised.
    record_brought_in(home / "." / "story.docx", second);
    // Both rows have the same source, so the later one wins. Removing its piece makes the lookup
    // fall back to the earlier row, and removing that one too leaves nothing to find.
    EXPECT_EQ(find_brought_in(source)->first, second);
    fs::remove(second);
    EXPECT_EQ(find_brought_in(home / "story.docx")->first, first);
    fs::remove(first);
    EXPECT_FALSE(find_brought_in(source));
    // Lookup skips rows whose piece is gone but doesn't delete them, so both are still in the
    // file.
    EXPECT_EQ(read_brought_in().size(), 2u);

    // Forgetting goes by source and drops both rows at once, leaving an empty record file and not
    // a missing one.
    forget_brought_in(home / "story.docx");
    EXPECT_TRUE(read_brought_in().empty());
    EXPECT_EQ(read_file(record()), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1)
        << "no temporary file stays behind";
}

TEST_F(BringIn, RecordLinesAndMalformedOnes) {
    write_file(record(),
               "12\t/src/a\t/p/a.qw\n"
               "junk\t/src/b\t/p/b.qw\n"
               "13\tonly one tab\n"
               "+\t/src/c\t/p/c.qw\n"
               "-4\t/src/d\t/p/d.qw\n"
               "+14\t/src/e\t/p/e.qw\tignored\r\n"
               "99999999999999999999\t/src/f\t/p/f.qw\n"
               "\t/src/g\t/p/g.qw\n"
               "15\t\t\n");
    // Three of the nine lines survive. A row needs two tabs and a number that is not negative and
    // fits: "+14" is read as 14, while a bare "+", "-4", an empty number and twenty nines are
    // dropped. Fields past the third are ignored, which also disposes of the carriage return, and
    // empty paths are accepted.
    const std::vector<BroughtInRecord> expected = {
        {"/src/a", 12, "/p/a.qw"}, {"/src/e", 14, "/p/e.qw"}, {"", 15, ""}};
    EXPECT_EQ(read_brought_in(), expected);

    // A rename rewrites every row naming the piece, in one go; the malformed lines go with it.
    write_file(record(),
               "1\t/s1\t/p/x.qw\nbad\n2\t/s2\t/p//x.qw\n3\t/s3\t/p/y.qw\n4\t/s4\t/p/x.qw\n");
    // Pieces are compared as paths and not as text, so the row with "/p//x.qw" is renamed too. The
    // row for y.qw keeps its place and content.
    update_brought_in_after_rename("/p/x.qw", "/p/z.qw");
    EXPECT_EQ(read_file(record()),
              "1\t/s1\t/p/z.qw\n2\t/s2\t/p/z.qw\n3\t/s3\t/p/y.qw\n4\t/s4\t/p/z.qw\n");
    write_file(record(), "1\t/s1\t/p/a.qw\nbad\n");
    update_brought_in_after_rename("/p/none.qw", "/p/z.qw");
    // The "bad" line is the evidence here: a rewrite would have dropped it, as the rename above
    // did.
    EXPECT_EQ(read_file(record()), "1\t/s1\t/p/a.qw\nbad\n") << "nothing changed, nothing written";
}

TEST_F(BringIn, PathsHoldingTheSeparatorsAreNotRecorded) {
    write_file(writing / "A.qw", "");
    // Written as it stands, this name would end its own row early and start a second one, "5",
    // "/etc/passwd", "/x", for a source nobody brought in. Refusing tabs and newlines keeps one
    // row to one record.
    record_brought_in(home / "name\n5\t/etc/passwd\t/x", writing / "A.qw");
    record_brought_in(home / "tab\tname", writing / "A.qw");
    record_brought_in(home / "plain", writing / "A.qw");
    ASSERT_EQ(read_brought_in().size(), 1u);
    EXPECT_EQ(read_brought_in()[0].source, home / "plain");
}

TEST_F(BringIn, NoDataFolderRecordsNothing) {
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    ::unsetenv("USERPROFILE");
    ::unsetenv("XDG_DATA_HOME");
    // The test stops here if a folder is still found, because the next call would otherwise write
    // a row into it.
    ASSERT_FALSE(data_dir()) << "a data folder is found without the variables";
    record_brought_in("/a", "/b");
    EXPECT_TRUE(read_brought_in().empty());
    EXPECT_FALSE(find_brought_in("/a"));
}

TEST_F(BringIn, DayTexts) {
    const std::int64_t now = 1'700'000'000;  // Tuesday 14 November 2023, 22:13 UTC
    // An hour back is 21:13 on the same day and a full day back is the 13th. Twenty days back is
    // past both words, so the text becomes "on " and the usual date label.
    EXPECT_EQ(brought_in_day_text(now - 3600, now, 0), "today");
    EXPECT_EQ(brought_in_day_text(now - 86'400, now, 0), "yesterday");
    const std::string older = brought_in_day_text(now - 20 * 86'400, now, 0);
    EXPECT_TRUE(older.starts_with("on ")) << older;
    EXPECT_EQ(older, "on " + relative_date_label(now - 20 * 86'400, now, 0));
}

TEST_F(BringIn, TypedPathsAndTheirCompletion) {
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "Downloads");
    fs::create_directories(home / ".dotfolder");
    write_file(home / "doc.pdf", "");
    write_file(home / "Drafts" / "One.DOCX", "");
    write_file(home / "Drafts" / ".hidden.docx", "");
    write_file(home / "Drafts" / "Two.fdx", "");
    write_file(home / "Drafts" / "Tall.txt", "");
    write_file(home / "Drafts" / "Chapter One.txt", "");
    write_file(home / "Drafts" / "Chapter Two.md", "");
    write_file(writing / "here.md", "");

    // The result is the text to put in the prompt and the choices to list. Matching ignores case,
    // and both folders fit "do" but share nothing beyond it, so the text stays as typed. doc.pdf
    // also begins with "do" but isn't a kind that is offered.
    auto [completion, choices] = bring_in_candidates("~/do", writing);
    EXPECT_EQ(completion, "~/do");
    EXPECT_EQ(choices, (std::vector<std::string>{"Documents", "Downloads"}));
    // With a single match the name is completed in its real spelling, and a folder gets a slash so
    // that typing can go on inside it.
    EXPECT_EQ(bring_in_candidates("~/doc", writing).first, "~/Documents/");
    EXPECT_EQ(bring_in_candidates("~/Drafts/o", writing).first, "~/Drafts/One.DOCX");
    // "Tall.txt" and "Two.fdx" share only the letter already typed, so the text keeps its small
    // "t" and the choices are listed.
    EXPECT_EQ(
        bring_in_candidates("~/Drafts/t", writing),
        (std::pair<std::string, std::vector<std::string>>{"~/Drafts/t", {"Tall.txt", "Two.fdx"}}));
    // Here the shared start is longer than the typed text, so the completion runs on to "Chapter "
    // and takes the capital from the names.
    EXPECT_EQ(bring_in_candidates("~/Drafts/c", writing),
              (std::pair<std::string, std::vector<std::string>>{
                  "~/Drafts/Chapter ", {"Chapter One.txt", "Chapter Two.md"}}));
    // Hidden files are left out even when the dot is typed, so .hidden.docx doesn't complete this.
    EXPECT_EQ(bring_in_candidates("~/Drafts/.h", writing).first, "~/Drafts/.h");
    // Relative text: the writing folder first, then home.
    EXPECT_EQ(bring_in_candidates("he", writing).first, "here.md");
    EXPECT_EQ(bring_in_candidates("Drafts/On", writing).first, "Drafts/One.DOCX");

    // Surrounding spaces and quotes, as a pasted path may carry, are removed before the tilde is
    // read.
    EXPECT_EQ(expand_home("  \"~/Drafts/One.DOCX\" ", writing).first, home / "Drafts/One.DOCX");
    // The string holds two backslashes after the tilde, and together they count as one separator.
    EXPECT_EQ(expand_home("~\\\\Drafts", writing).first, home / "Drafts");
    // The second half of the result lists the folders that were searched. It is empty for an
    // absolute path, and holds the writing folder and then home for a relative one.
    EXPECT_EQ(expand_home("'/abs/x.docx'", writing),
              (std::pair<fs::path, std::vector<fs::path>>{"/abs/x.docx", {}}));
    EXPECT_EQ(
        expand_home("Drafts/Two.fdx", writing),
        (std::pair<fs::path, std::vector<fs::path>>{home / "Drafts/Two.fdx", {writing, home}}));
    // When neither folder has the file, the path in the writing folder is returned, so the caller
    // still gets a path to work with.
    EXPECT_EQ(expand_home("nowhere.txt", writing).first, writing / "nowhere.txt");
    // "~name" is that user's home, as a shell reads it.
    EXPECT_EQ(expand_home("~root/.bashrc", writing).first, fs::path("/root/.bashrc"));
    ASSERT_TRUE(typed_home_start("~root"));
    EXPECT_EQ(typed_home_start("~root")->home, fs::path("/root"));
    // An unknown user still gives a result, with the name and the rest split at the slash and no
    // home. That keeps it apart from text with no leading tilde, such as "notes/~x", which gives
    // no result.
    EXPECT_FALSE(typed_home_start("~no-such-user-here/x")->home);
    EXPECT_EQ(typed_home_start("~no-such-user-here/x")->user, "no-such-user-here");
    EXPECT_EQ(typed_home_start("~no-such-user-here/x")->rest, "x");
    EXPECT_FALSE(typed_home_start("notes/~x"));
}

TEST_F(BringIn, NewPieceFileIsExclusiveAndNeverLeftHalfWritten) {
    const fs::path piece = writing / "New.qw";
    fs::create_directories(writing);
    ASSERT_TRUE(create_piece_file(piece, "text\n"));
    EXPECT_EQ(read_file(piece), "text\n");
    // A second create on the same path must fail and leave the first text alone. This protects a
    // piece that appears between choosing a free name and creating the file.
    EXPECT_FALSE(create_piece_file(piece, "other\n"));
    EXPECT_EQ(read_file(piece), "text\n");

    // A file size limit makes the write fail part-way: the created file goes again.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which is the error being tested.
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the old one can be put back without special rights. Of
    // the 4096 bytes to be written, at most 16 fit.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here and checked once the limit and the handler are back, since a
    // failing ASSERT would return early and leave the small limit on the whole test program.
    const auto result = create_piece_file(writing / "Big.qw", std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(result);
    // The message is still that of the failed write, so removing the partial file afterwards must
    // not replace the error.
    EXPECT_EQ(result.error(), std::generic_category().message(EFBIG));
    EXPECT_FALSE(fs::exists(writing / "Big.qw"));
}

TEST_F(BringIn, FolderProbe) {
    // The probe creates the missing folders on the way and leaves the last one empty, with no
    // trial file in it. Below a plain file no folder can be made, so the answer there is no.
    EXPECT_TRUE(folder_is_writable(writing / "deep" / "er"));
    EXPECT_TRUE(fs::is_empty(writing / "deep" / "er"));
    write_file(root / "file", "");
    EXPECT_FALSE(folder_is_writable(root / "file" / "sub"));
}

// A small Word document made by the exporter itself.
std::string word_bytes(std::string_view text) {
    Document d;
    d.paragraphs = {Paragraph::make(ParagraphKind::Body, text)};
    // The preset is dereferenced at once, so the name has to be one that Preset::by_name knows.
    return *export_docx(d, *Preset::by_name("a4-manuscript"));
}

TEST_F(BringIn, OpeningAWordFileTwiceOffersItsPiece) {
    // This piece has the source's name but no row in the record. It therefore counts only as a
    // taken name, and the file is brought in as "Draft (2)" with no card shown.
    write_file(writing / "Draft.qw", "% preset: demy\nAlready here.\n");
    const fs::path source = home / "in" / "Draft.docx";
    write_file(source, word_bytes("Once upon a time."));

    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece_at(source));
    ASSERT_TRUE(app.path);
    EXPECT_EQ(*app.path, writing / "Draft (2).qw");
    EXPECT_EQ(app.doc.paragraphs.at(0).text(), "Once upon a time.");
    EXPECT_TRUE(read_file(writing / "Draft (2).qw").find("Once upon a time.") != std::string::npos);
    EXPECT_EQ(app.status, "Brought in as Draft (2), in writing. The Word file is left as it was");
    EXPECT_TRUE(app.screen.is<Screen::Writing>());

    App again(Document{}, std::nullopt);
    ASSERT_TRUE(again.open_piece_at(source));
    // The recorded piece is already open behind the card, which is why Enter below only has to
    // close the card and sets no switch_to.
    EXPECT_EQ(*again.path, writing / "Draft (2).qw");
    const auto* card = std::get_if<Screen::BroughtInBefore>(&again.screen.value);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->file, source);
    EXPECT_EQ(card->piece, writing / "Draft (2).qw");
    EXPECT_EQ(card->date, "today");
    // The value is 1 when the card comes from open_piece_at and 0 when it comes from
    // bring_in_file, as the test of bringing in while writing shows.
    EXPECT_EQ(card->byte, 1);
    const std::string rows = read_file(record());
    // One newline means one row: offering the earlier piece adds nothing to the record.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1) << rows;

    // Enter carries on with the piece; nothing else opens.
    again.brought_in_before_key(KeyEvent{.key = Key::plain(Key::Tag::Enter)});
    EXPECT_TRUE(again.screen.is<Screen::Writing>());
    EXPECT_FALSE(again.switch_to);
}

TEST_F(BringIn, BringingInRecordsHowThePieceBeganByTheFilesKind) {
    const fs::path source = home / "Notes.DOCX";
    write_file(source, word_bytes("A note."));
    App app(Document{}, std::nullopt);
    // This is set up before the file is opened, so that the event of the opening is there to be
    // read from the outbox.
    const test::ReleasedCopy usage(data);
    ASSERT_TRUE(app.open_piece_at(source));
    const std::vector<nlohmann::json> started = usage.named("document started");
    ASSERT_EQ(started.size(), 1u) << usage.outbox_text().value_or("");
    // The source ends in ".DOCX", yet the recorded kind is in small letters, so one kind isn't
    // counted under several spellings.
    EXPECT_EQ(started[0]["properties"]["how"], "import docx");
}

TEST_F(BringIn, ScriptsKeepTheirKindAndExtras) {
    // The spaces around the name are deliberate: the piece's metadata must hold the trimmed "Ann
    // Smith".
    ASSERT_TRUE(set_setting("author", "  Ann Smith "));
    const fs::path source = home / "Harbour.fountain";
    write_file(source, "INT. HALL - DAY\n\n[[a note]]\n\n= a synopsis\n\nAnna waits.\n");
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece_at(source));
    EXPECT_EQ(*app.path, writing / "Harbour.qw");
    // The Fountain extension settles what the piece is, so the screenplay preset is set without a
    // question. The note and the synopsis are no part of the script text and are counted in the
    // status line.
    EXPECT_EQ(app.doc.metadata.at("preset"), "bbc-screenplay");
    EXPECT_EQ(app.doc.metadata.at("author"), "Ann Smith");
    EXPECT_EQ(app.status,
              "Brought in as Harbour, in writing, with its 1 note and 1 synopsis kept in the "
              "scrapbook. The Fountain file is left as it was");
}

TEST_F(BringIn, FailuresLeaveNoPieceBehind) {
    const fs::path odt = home / "Letter.odt";
    write_file(odt, "x");
    App app(Document{}, std::nullopt);
    const auto refused = app.open_piece_at(odt);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Letter.odt is an OpenDocument file (.odt)"));
    // The refusal has to come before anything is written, so neither a piece nor a record file may
    // exist afterwards.
    EXPECT_FALSE(fs::exists(writing / "Letter.qw"));
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(BringIn, AnUnwritableWritingFolderPutsThePieceBesideTheFile) {
    // A plain file in the folder's place makes creating the writing folder fail, whatever rights
    // the test runs with.
    write_file(writing, "a file where the folder should be");
    const fs::path source = home / "notes.txt";
    write_file(source, "Just a note.\n");
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece_at(source));
    EXPECT_EQ(*app.path, home / "notes.qw");
    // Because a .txt file doesn't say what it is, the chooser's hint follows the usual message in
    // the same status line.
    EXPECT_EQ(app.status,
              "Brought in as notes, in home  \u00b7  Choose what it is (\u21b5)  "
              "\u00b7  Keep it a novel (Esc)");
}

TEST_F(BringIn, AFileOfUnknownKindAsksWhatItIs) {
    const fs::path source = home / "notes.txt";
    // The text reads like a script, but only the extension decides. The piece starts as a novel
    // with the "demy" preset, and the writer is asked.
    write_file(source, "INT. HALL - DAY\n\nAnna waits.\n");
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece_at(source));
    ASSERT_TRUE(app.screen.is<Screen::Menu>());
    ASSERT_TRUE(app.menu);
    EXPECT_EQ(app.menu->title, "What is it?");
    // The ordinary menu lies beneath the chooser on the stack.
    ASSERT_FALSE(app.menu_stack.empty());
    EXPECT_EQ(app.menu_stack.back().title, "Menu");
    // The index is looked up by label, so the test doesn't depend on the order of the kinds.
    std::optional<std::size_t> screenplay;
    for (std::size_t i = 0; i < app.menu->entries.size(); ++i) {
        const MenuEntry& entry = app.menu->entries[i];
        EXPECT_EQ(entry.command.tag, Command::Tag::SetPreset) << entry.label;
        EXPECT_EQ(entry.help.find("You'll be asked"), std::string::npos) << entry.help;
        EXPECT_EQ(entry.section, "Start something new");
        if (entry.label == "Screenplay") screenplay = i;
    }
    // The selection starts on the kind the piece already has, so pressing Enter at once changes
    // nothing about it.
    EXPECT_EQ(app.menu->entries.at(app.menu->selected).label, "Novel");
    EXPECT_EQ(app.doc.metadata.at("preset"), "demy");

    // Enter on a kind gives the piece its layout.
    ASSERT_TRUE(screenplay);
    app.menu->selected = *screenplay;
    (void)app.handle_key(KeyEvent{.key = Key::plain(Key::Tag::Enter)});
    EXPECT_EQ(app.doc.metadata.at("preset"), "bbc-screenplay");
}

// A writer who types on into the chooser loses no key without a word: the keys it does not
// take leave it open, the piece untouched, with its hint in the status line.
TEST_F(BringIn, KeysTypedIntoTheChooserAreTakenOrRefusedWithItsHint) {
    const fs::path source = home / "notes.txt";
    write_file(source, "Just a note.\n");
    App app(Document{}, std::nullopt);
    ASSERT_TRUE(app.open_piece_at(source));
    const std::string text = app.doc.paragraphs.at(0).text();
    // After each key this checks that the chooser is still open. A failed ASSERT_TRUE in it
    // returns from the lambda alone and not from the test.
    const auto type = [&](KeyEvent key) {
        (void)app.handle_key(key);
        EXPECT_TRUE(app.screen.is<Screen::Menu>());
        ASSERT_TRUE(app.menu);
        EXPECT_EQ(app.menu->title, "What is it?");
    };
    const auto chosen = [&] { return app.menu->entries.at(app.menu->selected).label; };
    const std::string hint = "Choose what it is (\u21b5)  \u00b7  Keep it a novel (Esc)";
    struct Refused {
        Key key;
        const char* what;
    };
    for (const Refused& c : {Refused{Key::typed(U'q'), "a letter no kind begins with"},
                             {Key::typed(U' '), "a space"},
                             {Key::typed(U','), "a comma"},
                             {Key::typed(U'7'), "a digit"},
                             {Key::plain(Key::Tag::Backspace), "Backspace"},
                             {Key::plain(Key::Tag::Tab), "Tab"}}) {
        SCOPED_TRACE(c.what);
        // The status is cleared before each key, so a hint found afterwards must come from that
        // key and not from the one before or from the opening.
        app.status.reset();
        type(KeyEvent{.key = c.key});
        EXPECT_EQ(chosen(), "Novel");
        EXPECT_EQ(app.status, hint);
    }
    // A letter a kind begins with moves the choice there, as in every list.
    app.status.reset();
    type(KeyEvent{.key = Key::typed(U's')});
    EXPECT_EQ(chosen(), "Screenplay");
    // A key that is taken gives no hint. It moves only the selection: the preset stays "demy"
    // until Enter is pressed.
    EXPECT_FALSE(app.status);
    EXPECT_EQ(app.doc.paragraphs.at(0).text(), text);
    EXPECT_EQ(app.doc.metadata.at("preset"), "demy");
    // Esc keeps it a novel and goes back to the writing.
    (void)app.handle_key(KeyEvent{.key = Key::plain(Key::Tag::Esc)});
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    EXPECT_EQ(app.doc.metadata.at("preset"), "demy");
}

TEST_F(BringIn, BringingInWhileWriting) {
    const fs::path source = home / "old.txt";
    write_file(source, "Words.\n");
    App app(Document{}, std::nullopt);
    // With no earlier piece on record, the function only hands the source path back. It neither
    // converts the file nor sets switch_to.
    EXPECT_EQ(app.bring_in_file(source), source);
    EXPECT_FALSE(app.bring_in_file(home / "missing.txt"));
    EXPECT_EQ(app.status, "Couldn't find ~/missing.txt");

    // The recorded piece has to exist on disk, since rows pointing at missing pieces are passed
    // over and no card would appear.
    write_file(writing / "old.qw", "Words.\n");
    record_brought_in(source, writing / "old.qw");
    EXPECT_FALSE(app.bring_in_file(source));
    ASSERT_TRUE(app.screen.is<Screen::BroughtInBefore>());
    EXPECT_EQ(std::get<Screen::BroughtInBefore>(app.screen.value).byte, 0);

    // Enter opens the recorded piece; Tab forgets the record and brings the file in afresh.
    app.brought_in_before_key(KeyEvent{.key = Key::plain(Key::Tag::Enter)});
    EXPECT_EQ(app.switch_to, path_text(writing / "old.qw"));
    // Cleared so that the value checked after Tab can't be left over from Enter.
    app.switch_to.reset();
    app.bring_in_file(source);
    app.brought_in_before_key(KeyEvent{.key = Key::plain(Key::Tag::Tab)});
    // Tab passes on the source path itself. With the row forgotten, opening it will convert the
    // file again and not bring up the card.
    EXPECT_EQ(app.switch_to, path_text(source));
    EXPECT_FALSE(find_brought_in(source));
    // Other keys leave the card; Esc closes it.
    record_brought_in(source, writing / "old.qw");
    app.bring_in_file(source);
    app.brought_in_before_key(KeyEvent{.key = Key::typed(U'x')});
    EXPECT_TRUE(app.screen.is<Screen::BroughtInBefore>());
    app.brought_in_before_key(KeyEvent{.key = Key::plain(Key::Tag::Esc)});
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
}

// A brought-in piece is named as the new-piece prompt names one, so that it can be saved.
TEST_F(BringIn, LongAndBrokenNamesMakePiecesThatSave) {
    // The long names, of 250 and 254 bytes with their extension, are still legal for a file but
    // are cut to 200 letters before ".qw" is added. A newline in a name becomes a space.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(246, 'a') + ".txt", std::string(200, 'a') + ".qw"},
        {std::string(250, 'b') + ".txt", std::string(200, 'b') + ".qw"},
        {"two\nlines.txt", "two lines.qw"},
    };
    for (const auto& [source_name, piece_name] : cases) {
        const fs::path source = home / source_name;
        write_file(source, "Words.\n");
        App app(Document{}, std::nullopt);
        const auto opened = app.open_piece_at(source);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(app.path, writing / piece_name);
        app.doc.paragraphs.push_back(Paragraph::make(ParagraphKind::Body, "More."));
        // The paragraph is put straight into the document and not typed, so the flag is set by
        // hand before the save.
        app.always_modified = true;
        EXPECT_TRUE(app.save_piece(SaveOptions::all())) << piece_name;
    }
}

// A source too big for a piece is refused before it is read, and converted text too big for one
// is never written: no piece is made that the program would refuse to open.
TEST_F(BringIn, NothingTooBigForAPieceIsBroughtIn) {
    const fs::path big = home / "Big.txt";
    write_file(big, "");
    fs::resize_file(big, 11'000'000);  // sparse
    App app(Document{}, std::nullopt);
    const auto refused = app.open_piece_at(big);
    ASSERT_FALSE(refused);
    // Sizes in these messages count a megabyte as a million bytes, so 11,000,000 bytes is reported
    // as 11 MB.
    EXPECT_EQ(refused.error(),
              path_text(big) + ": it's 11 MB, more than the 10 MB a piece can hold");
    EXPECT_FALSE(fs::exists(writing / "Big.qw"));
    EXPECT_FALSE(fs::exists(record()));

    // Small enough on disk, too big once written as a piece: every backslash doubles.
    EXPECT_TRUE(source_fits_a_piece(home / "Big.docx")) << "a Word file is judged by its text";
    const fs::path small = home / "Small.txt";
    const std::string text(6'000'000, '\\');
    write_file(small, text);
    // At 6 MB the source passes the first check. Written as a piece, each backslash takes two
    // bytes, which makes about 12 MB, and only the second check can catch that.
    ASSERT_TRUE(source_fits_a_piece(small));
    Document doc;
    doc.paragraphs = {Paragraph::make(ParagraphKind::Body, text)};
    const auto grown = brought_in_text_fits(small, doc.to_text());
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error(), path_text(small) +
                                 ": it would make a piece of 12 MB, more than the 10 MB a piece "
                                 "can hold");
    // Lines of 1000 bytes are added while another still fits, ending less than 1000 bytes below
    // the limit. For 10 MB that is about 10,000 paragraphs, far from the paragraph limit, so size
    // alone is tested.
    std::string largest;
    while (largest.size() + 1000 <= largest_piece_bytes) largest += std::string(999, 'a') + "\n";
    EXPECT_TRUE(brought_in_text_fits(big, largest));
    // Within the size, too many paragraphs: refused as opening would refuse it.
    const auto many = brought_in_text_fits(big, std::string(largest_piece_paragraphs + 1, '\n'));
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error(), path_text(big) + ": " + std::string(too_many_paragraphs));
}

// A Word file made by hand, its document part as given.
std::string word_file_holding(const std::string& document_xml) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is built in memory on an empty buffer that libzip writes into, so no temporary
    // file is needed.
    zip_source_t* store = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(store, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    // Closing the archive gives up its hold on the source. This extra reference keeps the buffer
    // alive so that it can be read back, and zip_source_free below releases it.
    zip_source_keep(store);
    // The last argument, 0, leaves the XML in the caller's hands: libzip doesn't free it, and the
    // string must live until zip_close has read it.
    zip_source_t* part = zip_source_buffer(archive, document_xml.data(), document_xml.size(), 0);
    zip_file_add(archive, "word/document.xml", part, 0);
    // The archive is written out only at this point. The size and the bytes of the store must
    // therefore be taken after it.
    zip_close(archive);
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_source_stat(store, &stat);
    std::string bytes(stat.size, '\0');
    zip_source_open(store);
    zip_source_read(store, bytes.data(), bytes.size());
    zip_source_close(store);
    zip_source_free(store);
    return bytes;
}

// A Word file refused says what is wrong with it: a part past the reader's cap, or more paragraphs
// than a piece can hold (whose reading stops there). Neither makes a piece.
TEST_F(BringIn, AWordFileTooBigSaysWhy) {
    const std::string head =
        "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\"><w:body>";
    std::string huge = head + "<w:p><w:r><w:t>";
    // 64 << 20 is 67,108,864, so with one letter more the text alone is already over the cap.
    huge.append((std::size_t{64} << 20) + 1, 'a');
    huge += "</w:t></w:r></w:p></w:body></w:document>";
    write_file(home / "Huge.docx", word_file_holding(huge));
    // Clearing alone would keep the memory, so the string is also shrunk before the next large one
    // is built.
    huge.clear();
    huge.shrink_to_fit();
    std::string many = head;
    // The <= adds one paragraph more than the limit: 100,001 against the 100,000 named in the
    // message.
    for (std::uint64_t i = 0; i <= largest_piece_paragraphs; ++i)
        many += "<w:p><w:r><w:t>a</w:t></w:r></w:p>";
    many += "</w:body></w:document>";
    write_file(home / "Many.docx", word_file_holding(many));

    for (const auto& [name, why] :
         {std::pair{"Huge.docx", "it's too big to bring in (a part of it is over 64 MB)"},
          {"Many.docx", "it has more than 100,000 paragraphs, more than a piece can hold"}}) {
        App app(Document{}, std::nullopt);
        const auto refused = app.open_piece_at(home / name);
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.error(), path_text(home / name) + ": " + why);
        EXPECT_FALSE(fs::exists(writing / fs::path(name).replace_extension(".qw"))) << name;
    }
}

// "&#0;" once made a piece holding a zero byte, which then wouldn't open.
TEST_F(BringIn, AZeroInAWordOrFinalDraftFileIsBroughtIn) {
    write_file(home / "Zero.fdx",
               "<?xml version=\"1.0\"?>\n<FinalDraft Version=\"5\"><Content><Paragraph "
               "Type=\"Action\"><Text>Be&#0;fore</Text></Paragraph></Content></FinalDraft>\n");
    write_file(home / "Zero.docx",
               word_file_holding(
                   "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                   "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>Be&#0;fore</w:t></w:r>"
                   "</w:p></w:body></w:document>"));
    for (const char* name : {"Zero.fdx", "Zero.docx"}) {
        App app(Document{}, std::nullopt);
        const auto opened = app.open_piece_at(home / name);
        ASSERT_TRUE(opened) << name << ": " << opened.error();
        ASSERT_TRUE(app.path);
        // The zero character is replaced by U+FFFD and not dropped, so the word keeps a visible
        // mark where it stood and the piece file holds no zero byte.
        EXPECT_EQ(read_file(*app.path).find('\0'), std::string::npos) << name;
        EXPECT_NE(app.doc.to_text().find("Be\uFFFDfore"), std::string::npos) << name;
        // A fresh App reads the piece from disk, so this tests the written file and not the
        // document still in memory.
        App again(Document{}, std::nullopt);
        EXPECT_TRUE(again.open_piece(*app.path, false)) << name << " opens again";
    }
}

}  // namespace
}  // namespace qw
