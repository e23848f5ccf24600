// The updates setting settled the first time, and the restart-into-update command with what the
// updater's news says of it, on a clock the test moves by hand.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "qw/analytics/update_results.hpp"
#include "qw/analytics/updates_setting.hpp"
#include "qw/process.hpp"
#include "qw/storage/files.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/settings.hpp"
#include "qw/update/update_status.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_file;

constexpr std::string_view kOff = "Updates are off: Settings, Updates turns them on";
constexpr std::string_view kChecking = "Checking for updates…";
constexpr std::string_view kNewest = "No updates: this is the newest version";
constexpr std::string_view kOffline = "Couldn't reach the website to check for updates just now";
const UpdateStatus kUpToDate{UpdateStatus::UpToDate{"1.29.1"}};
const UpdateStatus kUnreachable{UpdateStatus::Offline{}};
constexpr std::string_view kNoRestart =
    "Couldn't save, so Quenwick doesn't restart yet: try Ctrl+S";

// ---- Settling the setting ----

class SettlingTest : public test::TestHome {};

TEST_F(SettlingTest, TheNewestListVersionOfEachChannelIsKeptInTheDataFolder) {
    const ListVersionStore store = list_versions_in_data_folder();
    EXPECT_EQ(store.read("stable"), std::nullopt);
    store.write("stable", "1.30.0");
    EXPECT_EQ(store.read("stable"), "1.30.0");
    EXPECT_EQ(read_file(data / "update-list-stable"), "1.30.0");
    EXPECT_EQ(store.read("beta"), std::nullopt);
}

TEST_F(SettlingTest, ChoosesFromTheVersionsAndWritesOnlyAnUnsettledSetting) {
    struct Case {
        const char* running;
        std::optional<std::string> last_version;  // the file's bytes, none when missing
        std::optional<std::string> newest;
        std::optional<std::string> settings;  // the settings file's bytes, none when missing
        bool settled;
        std::optional<std::string> written;  // the "updates" value afterwards; none: untouched
    };
    const std::vector<Case> cases = {
        // A pre-release running or last run wants betas, asking nobody.
        {"2.5.0-beta.1", std::nullopt, std::nullopt, std::nullopt, true, "betas"},
        {"2.4.0", "2.4.0-beta.2\n", std::nullopt, std::nullopt, true, "betas"},
        {"2.4.0", "2.3.0", "2.4.0", std::nullopt, true, "on"},
        {"2.4.0", "2.3.0", " 2.4.0\n", "author = Ann\n", true, "on"},
        // A stable version newer than the list's (an old list served again) stays on the
        // approved versions: only a pre-release or the writer chooses betas.
        {"2.5.0", "2.3.0", "2.4.0", std::nullopt, true, "on"},
        {"1.29.1", std::nullopt, "1.20.0", std::nullopt, true, "on"},
        {"2.4.0+b2", std::nullopt, "2.4.0+b1", std::nullopt, true, "on"},
        // Nothing to decide by yet.
        {"2.4.0", "2.3.0", std::nullopt, std::nullopt, false, std::nullopt},
        {"2.4.0", std::nullopt, "not a version", std::nullopt, false, std::nullopt},
        {"nightly", std::nullopt, "2.4.0", std::nullopt, false, std::nullopt},
        // A last-version that isn't text is no version at all.
        {"2.4.0", std::string("2.4.0-\xff", 7), std::nullopt, std::nullopt, false, std::nullopt},
        // Settled already, whatever its value.
        {"2.5.0-beta.1", std::nullopt, std::nullopt, "updates = off\n", true, std::nullopt},
        {"2.4.0", "2.3.0-rc.1", "2.4.0", "updates = betas-someday\n", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("running {}, newest {}", c.running, c.newest.value_or("none")));
        fs::remove_all(config);
        fs::remove_all(data);
        fs::create_directories(config);
        fs::create_directories(data);
        if (c.settings) write_file(config / "settings", *c.settings);
        if (c.last_version) write_file(data / "last-version", *c.last_version);
        const std::optional<std::string_view> newest =
            c.newest ? std::optional<std::string_view>(*c.newest) : std::nullopt;

        EXPECT_EQ(settle_updates_setting(c.running, newest), c.settled);
        if (c.written) {
            EXPECT_EQ(Settings::load().updates, *c.written);
            // The rest of the file stays as it was.
            if (c.settings) {
                EXPECT_TRUE(read_file(config / "settings").starts_with(*c.settings));
            }
        } else if (c.settings) {
            EXPECT_EQ(read_file(config / "settings"), *c.settings);
        } else {
            EXPECT_FALSE(fs::exists(config / "settings"));
        }
    }
}

TEST_F(SettlingTest, ASettingsFileThatCantBeWrittenLeavesItUnsettled) {
    fs::create_directories(config / "settings");  // a folder where the file should be
    EXPECT_FALSE(settle_updates_setting("2.5.0-beta.1", std::nullopt));
    EXPECT_TRUE(fs::is_directory(config / "settings"));
}

// ---- The restart-into-update command ----

class UpdateCommandTest : public test::PieceTest {
  protected:
    void TearDown() override {
        inject_piece_save_failure(AtomicWriteStep::None, 0);
        test::PieceTest::TearDown();
    }
    // An App in the window, on the stable channel.
    static App windowed(App app) {
        app.updates_available = true;
        app.settings.updates = "on";
        return app;
    }
    static App windowed() { return windowed(App(Document{}, std::nullopt)); }

    // Presses the command; true when it asked the server.
    static bool press(App& app) {
        app.update_check_requested = false;
        EXPECT_EQ(app.check_for_updates().tag, DesktopAction::Tag::None);
        return app.update_check_requested;
    }
};

TEST_F(UpdateCommandTest, WithUpdatesOffItOnlySaysSo) {
    App app = windowed();
    app.settings.updates = "off";
    EXPECT_FALSE(press(app));
    EXPECT_EQ(app.status, kOff);
    EXPECT_FALSE(app.update_asked);
}

TEST_F(UpdateCommandTest, AnEmptyHandedCheckAnswersTheCommandFor120Seconds) {
    App app = windowed();
    EXPECT_TRUE(press(app));
    EXPECT_EQ(app.status, kChecking);
    EXPECT_TRUE(app.update_asked);

    // A status change without a download keeps the question open.
    app.set_update_progress(false, 0.0f);
    EXPECT_TRUE(app.update_asked);
    EXPECT_EQ(app.status, kChecking);

    show_update_outcome(app, kUpToDate);
    EXPECT_EQ(app.status, kNewest);
    EXPECT_FALSE(app.update_asked);

    advance(119s);
    app.status.reset();
    EXPECT_FALSE(press(app));
    EXPECT_EQ(app.status, kNewest);
    EXPECT_FALSE(app.update_asked);

    advance(1s);
    EXPECT_TRUE(press(app));
    EXPECT_EQ(app.status, kChecking);
}

TEST_F(UpdateCommandTest, AFailedCheckIsSaidAndTheNextPressAsksAtOnce) {
    App app = windowed();
    show_update_outcome(app, kUpToDate);  // an earlier check that found nothing, unasked
    advance(200s);
    ASSERT_TRUE(press(app));
    show_update_outcome(app, kUnreachable);
    EXPECT_EQ(app.status, kOffline);
    // The failure doesn't count as a check that found nothing.
    advance(1s);
    EXPECT_TRUE(press(app));
    EXPECT_EQ(app.status, kChecking);
}

TEST_F(UpdateCommandTest, OnlyAnAskedCheckIsReported) {
    App app = windowed();
    app.status = "Saved";
    show_update_outcome(app, kUpToDate);
    show_update_outcome(app, kUnreachable);
    EXPECT_EQ(app.status, "Saved");

    // A download under way takes the place of the question, once; its failure is still said.
    advance(120s);
    ASSERT_TRUE(press(app));
    app.set_update_progress(true, 0.3f);
    EXPECT_FALSE(app.status);
    EXPECT_EQ(app.update_progress, 0.3f);
    app.status = "Saved";
    app.set_update_progress(true, 0.5f);
    EXPECT_EQ(app.status, "Saved");
    app.set_update_progress(false, 0.0f);
    show_update_outcome(app,
                        UpdateStatus{UpdateStatus::Offline{UpdateFailure::FetchFailed, "9.0.0"}});
    EXPECT_EQ(app.status, "Couldn't fetch Quenwick 9.0.0, so this version stays");
    EXPECT_FALSE(app.update_asked);
    app.status = "Saved";
    show_update_outcome(app, kUnreachable);
    EXPECT_EQ(app.status, "Saved");

    // A version on offer silences the answer.
    App offered = windowed();
    ASSERT_TRUE(press(offered));
    offered.set_offered_update("9.0.0");
    offered.status.reset();
    show_update_outcome(offered, kUpToDate);
    EXPECT_FALSE(offered.status);
    EXPECT_FALSE(offered.update_asked);
}

TEST_F(UpdateCommandTest, EachAskedOutcomeHasItsOwnSentence) {
    struct Case {
        UpdateStatus outcome;
        std::string_view said;
        bool holds;  // answers the next ask without asking the server
    };
    const Case cases[] = {
        {kUpToDate, kNewest, true},
        {UpdateStatus{UpdateStatus::BetaNewer{"1.29.1"}}, kNewest, true},
        {kUnreachable, kOffline, false},
        {UpdateStatus{UpdateStatus::Offline{UpdateFailure::ListRefused, ""}},
         "The update list couldn't be checked, so nothing was installed", false},
        {UpdateStatus{UpdateStatus::UpToDate{"1.29.1", "1.30.0"}},
         "Quenwick 1.30.0 is out but isn't ready for this computer yet", false},
    };
    for (const Case& c : cases) {
        App app = windowed();
        ASSERT_TRUE(press(app));
        show_update_outcome(app, c.outcome);
        EXPECT_EQ(app.status, c.said);
        EXPECT_EQ(!press(app), c.holds) << c.said;
    }
}

TEST_F(UpdateCommandTest, AChangedPieceIsSavedInFullBeforeTheRestart) {
    ChildCommand init;
    init.argv = {"sh", "-c",
                 "git init -q && git config user.name T && git config user.email t@example.com"};
    init.working_dir = writing;
    const std::expected<ChildResult, std::string> made = run_child(init);
    ASSERT_TRUE(made && made->ok());
    const fs::path piece = writing / "Story.qw";
    write_file(piece, "Words\n");
    App app = windowed(open(piece));
    app.settings.sync = "true";
    app.wait_for_sync = true;
    app.set_offered_update("9.0.0");
    app.set_cursor(0, 5);
    type(app, " more");

    EXPECT_EQ(app.check_for_updates().tag, DesktopAction::Tag::Restart);
    EXPECT_FALSE(app.modified);
    EXPECT_EQ(Document::parse(read_file(piece)).paragraphs[0].text(), "Words more");
    EXPECT_EQ(app.sync_report, "version kept, committed to git, syncing");
    EXPECT_FALSE(app.update_check_requested);
}

TEST_F(UpdateCommandTest, AFailedSaveHoldsTheRestartBack) {
    const fs::path piece = writing / "Story.qw";
    write_file(piece, "Words\n");
    App app = windowed(open(piece));
    app.set_offered_update("9.0.0");
    type(app, "!");
    inject_piece_save_failure(AtomicWriteStep::Write, EIO);
    EXPECT_EQ(app.check_for_updates().tag, DesktopAction::Tag::None);
    EXPECT_EQ(app.status, kNoRestart);
    EXPECT_TRUE(app.modified);
    EXPECT_EQ(read_file(piece), "Words\n");
}

TEST_F(UpdateCommandTest, RestartsWithoutSavingWhereThereIsNothingToSave) {
    inject_piece_save_failure(AtomicWriteStep::Write, EIO);  // any save would stop the restart

    // The start screen, even when it names a file.
    App home = windowed(App::home());
    home.set_offered_update("9.0.0");
    home.path = writing / "Elsewhere.qw";
    home.modified = true;
    EXPECT_EQ(home.check_for_updates().tag, DesktopAction::Tag::Restart);

    // A piece with no file yet.
    App untitled = windowed();
    untitled.set_offered_update("9.0.0");
    type(untitled, "Unsaved");
    EXPECT_EQ(untitled.check_for_updates().tag, DesktopAction::Tag::Restart);

    // Outside the window there is no check to ask for: the command restarts.
    App outside(Document{}, std::nullopt);
    EXPECT_EQ(outside.check_for_updates().tag, DesktopAction::Tag::Restart);
    EXPECT_FALSE(outside.update_check_requested);

    // An unchanged piece nobody may write: its save could only fail.
    inject_piece_save_failure(AtomicWriteStep::None, 0);
    const fs::path piece = writing / "Fixed.qw";
    write_file(piece, "Words\n");
    ASSERT_EQ(::chmod(piece.c_str(), 0444), 0);
    App fixed = windowed(open(piece));
    ASSERT_TRUE(fixed.read_only_file);
    fixed.set_offered_update("9.0.0");
    EXPECT_EQ(fixed.check_for_updates().tag, DesktopAction::Tag::Restart);
    EXPECT_EQ(read_file(piece), "Words\n");
}

}  // namespace
}  // namespace qw
