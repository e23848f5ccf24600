// Posting a letter from its preview on Corran's copy: the keys of the preview, the letter queued
// in "letters-out", the piece marked and filed, the next piece chosen, and the signed letter
// waiting for the App that shows it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "key_press.hpp"
#include "letters_fixture.hpp"
#include "qw/app.hpp"
#include "qw/commands/guided_tour.hpp"
#include "qw/edit/clock.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/outbox.hpp"
#include "qw/letters/signatures.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/recovery.hpp"
#include "qw/storage/versions.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::press;
using test::read_file;
using test::write_file;
using Tag = Key::Tag;

// 3 March 2026, midday UTC: the same day in every time zone a test machine keeps.
std::chrono::system_clock::time_point posting_day() {
    // Midday UTC on 3 March 2026. The tests look for that date in the queued letter and in the
    // piece's "% posted" line, so a change to this number has to be carried into the expected
    // texts below.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1772539200));
}

// The tests lean on the details of this text: "Ilvane" becomes the addressee, the grey sea line is
// searched for in the queued letter, and the absence of a "% posted" line lets a test tell a
// marked piece from an unmarked one.
constexpr std::string_view kLetter =
    "% preset: loveletter\n"
    "% title: Dear Ilvane\n"
    "\n"
    "{Salutation}Dear Ilvane,\n"
    "The sea was grey all week.\n"
    "{Closing}Yours,\n"
    "{Signature}Corran\n";

// Sets the file's age in seconds, so a larger number means an older file. Giving the ages outright
// keeps "newest" from depending on how quickly the files were written one after another.
void set_modified(const fs::path& file, int seconds_ago) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

// The lock another live window of the program holds on a piece: our parent process's.
void hold_elsewhere(const fs::path& piece) {
    // The holder must be a process that is running but isn't this one. The parent fits both, as it
    // is there while the test runs.
    const pid_t other = ::getppid();
    // The lock is written by hand: process id, path and the holder's start time on lines of their
    // own, with an empty line if the start time can't be read.
    write_file(*open_lock_path(piece), fmt::format("{}\n{}\n{}\n7\n", other, piece.string(),
                                                   process_start_time_utc(other).value_or("")));
}

class Posting : public test::LettersTest {
  protected:
    // The base class goes first, because the writing and data folders used here come from it.
    void SetUp() override {
        LettersTest::SetUp();
        // Nothing answers here: the letter waits in the outbox as it does with the network down.
        ::setenv("QW_LETTERS_URL", "http://127.0.0.1:9", 1);
        // The wall clock is shared by the whole process, so the one it replaces is kept and
        // TearDown can put it back for other tests.
        previous_wall = set_wall_clock(&posting_day);
        copy_of("letters:corran", "Corran Smith");
        piece = writing / "Dear Ilvane.qw";
        write_file(piece, kLetter);
    }
    // Undoes SetUp in reverse: the clock first, then what the base class set up.
    void TearDown() override {
        set_wall_clock(previous_wall);
        LettersTest::TearDown();
    }

    // The letter piece open in the window with its preview on screen.
    App previewing() const {
        // Builds the preview state directly instead of reaching it by keys. The piece has to be
        // open first, because the sender's name and the signed letter are both taken from the App
        // and its document. A failed open is reported with EXPECT, since ASSERT can't be used in a
        // function that returns a value.
        App app(Document{}, std::nullopt);
        EXPECT_TRUE(app.open_piece(piece, true));
        app.letter_app =
            std::make_unique<App>(App::from_doc(signed_letter(app.letter_from_name(), app.doc)));
        app.letter_preview = true;
        return app;
    }

    // A letter counts as queued when its JSON file is in this folder, so the tests check the files
    // on disk and not a flag in the App.
    std::vector<fs::path> outbox() const { return json_files_in(data / "letters-out"); }

    fs::path piece;
    WallClock previous_wall = nullptr;
};

// The first Enter on a preview just brings up the question, and Esc from there returns to the
// preview, which is still held in letter_app. The outbox and the piece must both be untouched at
// the end.
TEST_F(Posting, ThePreviewAsksBeforeItPostsAndEscGoesBackToTheLetter) {
    App app = previewing();
    // Given a value beforehand, so that finding it empty after Enter shows the key cleared it.
    app.last_page_at = monotonic_now();
    EXPECT_EQ(app.handle_key(press("", Tag::Enter)), DesktopAction::none());
    EXPECT_TRUE(app.screen.is<Screen::LetterPreview>());
    EXPECT_FALSE(app.last_page_at);

    EXPECT_EQ(app.handle_key(press("", Tag::Esc)), DesktopAction::none());
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    ASSERT_TRUE(app.letter_app);
    EXPECT_TRUE(app.letter_preview);
    EXPECT_TRUE(app.handle_key(press("", Key::typed(U'x'))) == DesktopAction::none());
    EXPECT_TRUE(outbox().empty());
    EXPECT_TRUE(fs::exists(piece));
}

// From the preview itself, unlike from the question, these keys close it. The App that showed the
// letter moves to closing_letter, and the writing screen is back at once.
TEST_F(Posting, EscOrCtrlLOnThePreviewHandsItToTheClosingTransition) {
    for (const KeyEvent& key : {press("", Tag::Esc), press("Ctrl", Key::typed(U'l')),
                                press("Ctrl+Shift", Key::typed(U'L'))}) {
        SCOPED_TRACE(std::string(key.key.name()));
        App app = previewing();
        // The address is noted before the key is pressed. Comparing it with closing_letter
        // afterwards proves that the same App was handed over and not a fresh one built from the
        // letter.
        const App* preview = app.letter_app.get();
        app.last_page_at = monotonic_now();
        app.handle_key(key);
        EXPECT_EQ(app.closing_letter.get(), preview);
        EXPECT_FALSE(app.closing_to_beside);
        EXPECT_FALSE(app.letter_app);
        EXPECT_FALSE(app.letter_preview);
        EXPECT_FALSE(app.last_page_at);
        EXPECT_TRUE(app.screen.is<Screen::Writing>());
    }
    EXPECT_TRUE(outbox().empty());
}

// Follows a successful posting from end to end: queue the letter, mark the piece, file it, choose
// the next one and hand the signed letter on. Two other pieces, 200 and 100 seconds old, give the
// choice a clear answer: Newer.qw.
TEST_F(Posting, EnterOnTheQuestionPostsFilesThePieceAndOpensTheNewestOther) {
    write_file(writing / "Older.qw", "Older\n");
    write_file(writing / "Newer.qw", "Newer\n");
    set_modified(writing / "Older.qw", 200);
    set_modified(writing / "Newer.qw", 100);

    App app = previewing();
    const fs::path lock = *open_lock_path(piece);
    EXPECT_TRUE(fs::exists(lock));
    const fs::path recovery = *recovery_copy_path(piece);
    // A recovery copy is planted here so that its removal can be seen at the end.
    write_file(recovery, kLetter);
    // The preview is turned to page 2, the number the next window must find in
    // pending_letter_page.
    app.letter_app->screen = Screen::Page{2};

    // The first Enter raises the question and the second answers it, so the posting and its action
    // belong to the second key.
    app.handle_key(press("", Tag::Enter));
    const DesktopAction posted = app.handle_key(press("", Tag::Enter));
    EXPECT_EQ(posted, DesktopAction::open(writing / "Newer.qw"));
    EXPECT_FALSE(app.status) << *app.status;
    EXPECT_FALSE(app.letter_app);
    EXPECT_FALSE(app.letter_preview);
    EXPECT_TRUE(app.screen.is<Screen::Writing>());

    // A version of the letter as it went is kept.
    EXPECT_FALSE(list_versions(piece).empty());

    // The letter waits for the server, from Corran Smith to Ilvane.
    const std::vector<fs::path> queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    const std::string line = read_file(queued[0]);
    // The queued letter carries the addressee in lower case, while the piece's own "% posted-to"
    // line keeps the capital of "Ilvane".
    EXPECT_NE(line.find(R"("from":"Corran Smith","to":"ilvane")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("sent":"3 March 2026")"), std::string::npos) << line;
    EXPECT_NE(line.find("The sea was grey all week."), std::string::npos) << line;

    // The piece is marked and filed; its lock and recovery copy went with it.
    const fs::path filed = writing / "Posted letters" / "Dear Ilvane.qw";
    EXPECT_FALSE(fs::exists(piece));
    const std::string text = read_file(filed);
    EXPECT_NE(text.find("% posted: 3 March 2026\n"), std::string::npos) << text;
    EXPECT_NE(text.find("% posted-to: Ilvane\n"), std::string::npos) << text;
    // The open App follows its file into the folder. Were the old path kept, a later save could
    // bring the piece back where it was.
    EXPECT_EQ(app.path, filed);
    EXPECT_FALSE(app.modified);
    EXPECT_FALSE(app.always_modified);
    EXPECT_FALSE(fs::exists(lock));
    // Pending work on recovery copies is finished before looking, so the result doesn't depend on
    // timing.
    flush_recovery_copies();
    EXPECT_FALSE(fs::exists(recovery));

    // The next piece picks up the signed letter from the page the preview showed.
    ASSERT_TRUE(app.pending_letter);
    // A fresh App stands for the window that opens next. It gets the letter through open_piece
    // alone, and nothing is passed to it from the first App by hand.
    App next(Document{}, std::nullopt);
    ASSERT_TRUE(next.open_piece(writing / "Newer.qw", true));
    ASSERT_TRUE(next.pending_letter);
    EXPECT_EQ(next.pending_letter->to_text(), app.pending_letter->to_text());
    EXPECT_EQ(next.pending_letter_page, 2u);
    // Opening the piece took the waiting letter, so a second request for the same path finds
    // nothing.
    EXPECT_FALSE(take_waiting_letter(writing / "Newer.qw"));
}

TEST_F(Posting, APieceOpenElsewhereIsPassedOverAndWithNoneLeftTheStartScreenFollows) {
    write_file(writing / "Older.qw", "Older\n");
    write_file(writing / "Newer.qw", "Newer\n");
    set_modified(writing / "Older.qw", 200);
    set_modified(writing / "Newer.qw", 100);
    // Newer.qw would win by age, but the lock makes it count as open in another window, so
    // Older.qw is chosen.
    hold_elsewhere(writing / "Newer.qw");
    {
        App app = previewing();
        // The old 5 must be replaced: the preview here is on its writing screen, with no page
        // showing, so the next window has to see 0.
        app.pending_letter_page = 5;  // left from before: a preview on its writing shows none
        app.handle_key(press("", Tag::Enter));
        EXPECT_EQ(app.handle_key(press("", Tag::Enter)), DesktopAction::open(writing / "Older.qw"));
        App next(Document{}, std::nullopt);
        ASSERT_TRUE(next.open_piece(writing / "Older.qw", true));
        ASSERT_TRUE(next.pending_letter);
        EXPECT_EQ(next.pending_letter_page, 0u);
    }

    // Nothing else anywhere, the earlier folders read too: the start screen takes the letter.
    fs::remove(writing / "Older.qw");
    fs::remove(writing / "Newer.qw");
    const fs::path earlier = root / "earlier";
    fs::create_directories(earlier);
    // The settings are rewritten before previewing() builds its App, so that the App starts with
    // the earlier folder in its list. That folder is empty, which leaves no candidate at all.
    write_file(config / "settings",
               fmt::format("author = Corran Smith\nearlier = {}\n", earlier.string()));
    // The first round filed the piece away, so it is written again for the second.
    write_file(piece, kLetter);
    App app = previewing();
    ASSERT_EQ(app.settings.earlier.size(), 1u);
    app.handle_key(press("", Tag::Enter));
    EXPECT_EQ(app.handle_key(press("", Tag::Enter)), DesktopAction::home());
    // The first round's letter already has the plain name in that folder. The second gets "(2)"
    // and doesn't overwrite it.
    EXPECT_TRUE(fs::exists(writing / "Posted letters" / "Dear Ilvane (2).qw"));
    const App home = App::home();
    EXPECT_TRUE(home.pending_letter);
}

// Queueing comes before marking and moving, so when it fails there is nothing to undo: the piece
// keeps its text and its place, and no letter is left waiting.
TEST_F(Posting, WithoutADataFolderNothingIsQueuedMarkedOrMoved) {
    // The piece is opened while the folders can still be found. The two variables are cleared
    // afterwards, so it is the posting that fails and not the opening.
    App app = previewing();
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("HOME");
    app.handle_key(press("", Tag::Enter));
    EXPECT_EQ(app.handle_key(press("", Tag::Enter)), DesktopAction::none());
    EXPECT_EQ(app.status, "Couldn't post it just now: no folder for Quenwick's own things");
    EXPECT_FALSE(app.pending_letter);
    EXPECT_FALSE(app.doc.metadata.contains("posted"));
    EXPECT_TRUE(fs::exists(piece));
    EXPECT_EQ(read_file(piece).find("% posted"), std::string::npos);
    EXPECT_FALSE(fs::exists(writing / "Posted letters"));
    EXPECT_FALSE(take_waiting_letter(std::nullopt));
}

// The letter is in the document but the App has no piece open, so there is no file to mark or
// move. No other window follows either: the signed letter stays in this App's pending_letter and
// isn't left waiting for another.
TEST_F(Posting, FromTheStartScreenTheLetterIsQueuedAndItsArrivalKeptThere) {
    App app = App::home();
    app.doc = Document::parse(kLetter);
    app.tour = Tour::make(TourKind::Letter, {}, {});
    EXPECT_EQ(app.post_letter(), DesktopAction::none());
    EXPECT_EQ(outbox().size(), 1u);
    ASSERT_TRUE(app.pending_letter);
    EXPECT_FALSE(app.tour) << "the letter tour ends, seen through";
    EXPECT_FALSE(take_waiting_letter(std::nullopt));
    // SetUp wrote this file with the same text as the document. It must stay as it is, because the
    // App was never told of it.
    EXPECT_TRUE(fs::exists(piece));
    EXPECT_FALSE(fs::exists(writing / "Posted letters"));
    EXPECT_FALSE(app.doc.metadata.contains("posted"));
}

// Once the letter is queued a failure is told, so the writer doesn't post it twice; the letter
// stays queued, the piece where it was, marked in memory.
TEST_F(Posting, AFailureAfterQueueingSaysTheLetterWentAnyway) {
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& piece);
        const char* status;
    };
    // Each case breaks one step after the queueing. A plain file named "Posted letters" stands
    // where the folder is needed, and a read-only piece can't be saved with its mark.
    const Case cases[] = {
        {"the move", [](const fs::path& p) { write_file(p.parent_path() / "Posted letters", ""); },
         "Posted, but couldn't move it into Posted letters: "},
        {"the second save", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read); },
         "Posted, but couldn't mark it as posted: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases leave something behind, a blocking file or a read-only piece, and a queued
        // letter too. Without a clean start the second case would count two letters in the outbox.
        fs::remove_all(writing);
        fs::remove_all(data / "letters-out");
        write_file(piece, kLetter);
        App app = previewing();
        // Spoiled after the preview is ready, so that opening the piece works as usual.
        c.spoil(piece);
        app.handle_key(press("", Tag::Enter));
        EXPECT_EQ(app.handle_key(press("", Tag::Enter)), DesktopAction::none());
        ASSERT_TRUE(app.status);
        EXPECT_TRUE(app.status->starts_with(c.status)) << *app.status;
        EXPECT_GT(app.status->size(), std::string_view(c.status).size()) << "the reason follows";
        EXPECT_EQ(outbox().size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(piece));
        EXPECT_EQ(app.path, piece);
        EXPECT_EQ(app.doc.metadata["posted"], "3 March 2026");
        EXPECT_EQ(app.doc.metadata["posted-to"], "Ilvane");
        EXPECT_TRUE(app.pending_letter);
        // With no change of window the letter stays in this App. Neither the start screen nor the
        // piece may find a copy waiting.
        EXPECT_FALSE(take_waiting_letter(std::nullopt));
        EXPECT_FALSE(take_waiting_letter(piece));
    }
}

// The newest file across all the folders wins, wherever its folder stands in the list: New.qw at
// 200 seconds beats Old.qw at 300, though "a" comes first. A missing folder and one listed twice
// do no harm.
TEST_F(Posting, TheNextPieceIsTheNewestQwFileOfTheFoldersInOrder) {
    const fs::path a = root / "a";
    const fs::path b = root / "b";
    write_file(a / "Old.qw", "");
    write_file(a / "Old.QW", "");  // the extension exactly
    write_file(b / "New.qw", "");
    // This folder and the file below are newer than New.qw, so either would win if folders were
    // taken for pieces or subfolders were searched.
    fs::create_directories(b / "Folder.qw");
    write_file(b / "Posted letters" / "Newest.qw", "");
    set_modified(a / "Old.qw", 300);
    set_modified(a / "Old.QW", 10);
    set_modified(b / "New.qw", 200);
    EXPECT_EQ(next_piece_after_posting({a, root / "missing", b, a}), b / "New.qw");
    // With New.qw held elsewhere the choice falls to the older piece, and to nothing when "b" is
    // the one folder given.
    hold_elsewhere(b / "New.qw");
    EXPECT_EQ(next_piece_after_posting({a, b}), a / "Old.qw");
    EXPECT_EQ(next_piece_after_posting({b}), std::nullopt);
    EXPECT_EQ(next_piece_after_posting({}), std::nullopt);
}

// A setting with anything in it is returned as it stands, outer spaces included. A blank one gives
// way to the last signature line, which is trimmed: "  Second " becomes "Second".
TEST_F(Posting, TheSenderIsTheAuthorSettingUnlessBlankElseTheLastYourNameLine) {
    App app = App::from_doc(Document::parse("{Signature} First \n{Signature}  Second \n"));
    app.settings.author = " Corran Smith ";
    EXPECT_EQ(app.letter_from_name(), " Corran Smith ");
    app.settings.author = " \t";
    EXPECT_EQ(app.letter_from_name(), "Second");
    app.settings.author.reset();
    // With neither a setting nor a signature line the answer is an empty string.
    app.doc.paragraphs.clear();
    EXPECT_EQ(app.letter_from_name(), "");
}

class WaitingLetters : public Posting {};

TEST_F(WaitingLetters, EachGoesOnlyToTheAppItNames) {
    write_file(writing / "A.qw", "A\n");
    // Kept without a path: the start screen's, not a piece's.
    keep_waiting_letter({Document::parse("Home\n"), std::nullopt, 1});
    {
        App opened(Document{}, std::nullopt);
        ASSERT_TRUE(opened.open_piece(writing / "A.qw", true));
        // Opening a piece must neither receive the start screen's letter nor use it up, as the
        // next App still finds it.
        EXPECT_FALSE(opened.pending_letter);
    }
    const App home = App::home();
    ASSERT_TRUE(home.pending_letter);
    EXPECT_EQ(home.pending_letter->paragraphs[0].text(), "Home");
    EXPECT_EQ(home.pending_letter_page, 1u);

    // Kept for a piece: that file by any spelling of its path, never the start screen.
    keep_waiting_letter({Document::parse("First\n"), writing / "A.qw", 0});
    // A second letter for the same path replaces the first: A.qw gets "For A" with page 3, and
    // nothing is left after that.
    keep_waiting_letter({Document::parse("For A\n"), writing / "A.qw", 3});
    EXPECT_FALSE(App::home().pending_letter);
    App opened(Document{}, std::nullopt);
    // The added "." makes the path differ as text while naming the same file, so comparing the
    // spellings alone would miss the letter.
    ASSERT_TRUE(opened.open_piece(writing / "." / "A.qw", true));
    ASSERT_TRUE(opened.pending_letter);
    EXPECT_EQ(opened.pending_letter->paragraphs[0].text(), "For A");
    EXPECT_EQ(opened.pending_letter_page, 3u);
    EXPECT_FALSE(take_waiting_letter(writing / "A.qw"));
}

}  // namespace
}  // namespace qw
