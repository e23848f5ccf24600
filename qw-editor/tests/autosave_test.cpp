// Autosave through its two conditions on an injected clock, and what leaving does.
#include "qw/storage/autosave.hpp"

#include <gtest/gtest.h>

#include "qw/storage/recovery.hpp"
#include "qw/storage/save.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_file;

// Each test starts from a piece holding "Start" with the cursor at offset 5, after the last
// letter, so a typed "!" makes "Start!". That is the text the tests later look for in the file,
// the kept version or the recovery copy.
class AutosaveTest : public test::PieceTest {
  protected:
    // The injected failure is set by a free function, not on an App, so it outlives the test's
    // App. It is cleared here even when an ASSERT has ended the test early.
    void TearDown() override {
        inject_piece_save_failure(AtomicWriteStep::None, 0);
        test::PieceTest::TearDown();
    }
    App piece(std::string_view name = "Auto.qw") {
        write_file(writing / name, "Start\n");
        App app = open(writing / name);
        app.set_cursor(0, 5);
        return app;
    }
};

TEST_F(AutosaveTest, AnIdleWriterIsSavedOneAndAHalfSecondsAfterTheLastKey) {
    App app = piece();
    type(app, "!");
    // The idle time is passed in, so the clock need not move. The limit is inclusive: 1499 ms is
    // too soon and 1500 ms is due.
    EXPECT_FALSE(autosave_due_on_tick(app, now(), 1499ms));
    EXPECT_TRUE(autosave_due_on_tick(app, now(), 1500ms));
    app.autosave();
    EXPECT_FALSE(app.modified);
    EXPECT_TRUE(app.autosaved_since_full_save);
    EXPECT_FALSE(autosave_due_on_tick(app, now(), 10s)) << "nothing left to save";
}

TEST_F(AutosaveTest, SteadyTypingIsSavedOnceAtTwentySeconds) {
    App app = piece();
    const SteadyTime start = now();
    std::vector<SteadyTime> saves;
    for (int key = 0; key < 250; ++key) {  // 25 s, a key every 0.1 s
        // The check runs before the key is typed. Key 0 finds an unmodified piece, and key 200
        // arrives at 200 x 100 ms = 20000 ms and triggers the save. That key then starts a new
        // unsaved stretch, of which only 5 s remain, so no second save falls due.
        if (autosave_due_before_key(app, now())) {
            app.autosave();
            saves.push_back(now());
        }
        EXPECT_FALSE(autosave_due_on_tick(app, now(), 100ms) && !app.modified);
        type(app, "a");
        advance(100ms);
    }
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(saves[0] - start), 20000ms);
}

TEST_F(AutosaveTest, AFailureIsNotRetriedForTenSeconds) {
    App app = piece();
    type(app, "!");
    inject_piece_save_failure(AtomicWriteStep::Rename, EIO);
    app.autosave();
    EXPECT_TRUE(app.status->starts_with("Couldn't save (input/output error)"));
    EXPECT_TRUE(
        app.status->ends_with("Your writing is kept safe in History (in the menu, under Tools)"));
    advance(9s);
    // Five idle seconds would be enough after a normal edit, so what holds the save back here is
    // the failure 9 s ago. One second more completes the ten.
    EXPECT_FALSE(autosave_due_on_tick(app, now(), 5s));
    advance(1s);
    EXPECT_TRUE(autosave_due_on_tick(app, now(), 5s));
    inject_piece_save_failure(AtomicWriteStep::None, 0);
    app.autosave();
    EXPECT_FALSE(app.status) << "the failure's message goes with it";
    EXPECT_FALSE(app.autosave_failed_at);
}

TEST_F(AutosaveTest, VersionsEveryTenMinutesAndSyncEveryFiveAtMost) {
    App app = piece();
    app.settings.sync = "true";
    type(app, "1");
    app.autosave();
    // The first autosave has no earlier version or sync to wait for, so it does both. At 240 s
    // neither is due, at 300 s only the sync is, and at 600 s both are: ten minutes since the
    // version and five since the last sync.
    EXPECT_EQ(app.sync_report, "version kept, syncing");
    advance(240s);
    type(app, "2");
    app.autosave();
    EXPECT_EQ(app.sync_report, "");
    advance(60s);
    type(app, "3");
    app.autosave();
    EXPECT_EQ(app.sync_report, "syncing");
    advance(300s);
    type(app, "4");
    app.autosave();
    EXPECT_EQ(app.sync_report, "version kept, syncing");
}

TEST_F(AutosaveTest, WithAutosaveOffQuitAsksAndNKeepsAVersion) {
    App app = piece();
    app.settings.autosave = false;
    EXPECT_TRUE(app.rescue_unsaved_words().is<Screen::Closing>()) << "unmodified: leave";
    type(app, "!");
    EXPECT_FALSE(autosave_due_on_tick(app, now(), 1h));
    // The returned screen tells the caller whether to leave, while app.screen holds what is shown.
    // Here they differ: the answer is to stay, and the question is on display.
    EXPECT_FALSE(app.rescue_unsaved_words().is<Screen::Closing>()) << "stay";
    EXPECT_TRUE(app.screen.is<Screen::Closing>()) << "the leave question";
    EXPECT_FALSE(app.answer_leave_question(KeyEvent{Key::F7}));
    EXPECT_FALSE(app.answer_leave_question(KeyEvent{Key::Char, U'q', true}));
    EXPECT_TRUE(app.screen.is<Screen::Closing>());
    EXPECT_FALSE(app.answer_leave_question(KeyEvent{Key::Escape}));
    EXPECT_TRUE(app.screen.is<Screen::Writing>());
    // The answer handler is called directly, so "n" still counts although Escape has put the
    // screen back to Writing. It lets the program leave with the file untouched and the new words
    // kept as a version.
    EXPECT_TRUE(app.answer_leave_question(KeyEvent{Key::Char, U'n'}));
    EXPECT_EQ(read_file(writing / "Auto.qw"), "Start\n");
    ASSERT_EQ(kept_versions(writing / "Auto.qw").size(), 1u);
    EXPECT_EQ(
        Document::parse(read_file(kept_versions(writing / "Auto.qw")[0])).paragraphs[0].text(),
        "Start!");
}

TEST_F(AutosaveTest, QuitSavesAndLeaves) {
    App app = piece();
    type(app, "!");
    EXPECT_TRUE(app.rescue_unsaved_words().is<Screen::Closing>());
    EXPECT_EQ(Document::parse(read_file(writing / "Auto.qw")).paragraphs[0].text(), "Start!");
}

TEST_F(AutosaveTest, ClosingAfterAutosavesStillKeepsAVersionAndSyncs) {
    App app = piece();
    app.settings.sync = "true";
    type(app, "!");
    // Setting both times to now makes the autosave skip the version and the sync. The full save on
    // opening the menu must do both regardless, though the piece is no longer modified by then.
    app.last_sync_at = now();
    app.last_version_at = now();
    app.autosave();
    EXPECT_EQ(app.sync_report, "");
    app.save_then_open_menu();
    EXPECT_EQ(app.sync_report, "version kept, syncing");
    EXPECT_FALSE(app.autosaved_since_full_save);
    EXPECT_TRUE(app.screen.is<Screen::Menu>());
}

TEST_F(AutosaveTest, WordsWithNowhereToGoKeepTheProgramOpen) {
    // A writing folder, and every fallback, lies under a plain file: none can be made.
    write_file(root / "plain", "");
    ::setenv("QW_WRITING_DIR", (root / "plain" / "w").c_str(), 1);
    ::setenv("QW_DATA_DIR", (root / "plain" / "d").c_str(), 1);
    ::setenv("HOME", (root / "plain" / "h").c_str(), 1);
    // The App is made after the variables are changed, so it starts with folders that can't be
    // created.
    App home = App::home();
    type(home, "Words");
    EXPECT_FALSE(home.rescue_unsaved_words().is<Screen::Closing>());
    EXPECT_EQ(home.status,
              "These words couldn't be kept anywhere: Save a copy (Ctrl+Shift+S) somewhere that "
              "works");
}

TEST_F(AutosaveTest, SwitchingAndOpeningSaveFirst) {
    App app = piece();
    type(app, "!");
    inject_piece_save_failure(AtomicWriteStep::Write, EIO);
    app.save_before_switching(writing / "Other.qw");
    EXPECT_EQ(app.status, "Couldn't save before switching: Input/output error");
    // A failed save must leave switch_to empty, or the program would move on and drop the unsaved
    // words. Once the failure is cleared, the same call saves first and then sets it.
    EXPECT_FALSE(app.switch_to);
    EXPECT_FALSE(app.save_then_open(writing / "x.docx"));
    EXPECT_EQ(app.status, "Couldn't save, so nothing else is opened yet: try Ctrl+S");
    inject_piece_save_failure(AtomicWriteStep::None, 0);
    app.save_before_switching(writing / "Other.qw");
    EXPECT_EQ(app.switch_to, (writing / "Other.qw").string());
    EXPECT_FALSE(app.modified);
}

TEST_F(AutosaveTest, BeforeExitKeepsACopyAndAVersion) {
    App app = piece();
    type(app, "!");
    app.before_exit();
    EXPECT_EQ(
        Document::parse(read_file(*recovery_copy_path(writing / "Auto.qw"))).paragraphs[0].text(),
        "Start!");
    EXPECT_EQ(kept_versions(writing / "Auto.qw").size(), 1u);
}

}  // namespace
}  // namespace qw
