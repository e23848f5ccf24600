// Making a new piece's file: the text exactly, the switch to it, the tour's count of kinds, the
// earlier folder, and each way the file can fail to be made; the letter row of the chooser.
#include "qw/storage/starting_out.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "qw/app.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/folders.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using T = Command::Tag;
using test::read_file;
using test::write_file;

// The new file must hold exactly these bytes. The preset line also decides what the tour counts,
// and the title line what the prompt shows when the name is taken.
constexpr std::string_view script_text =
    "% preset: bbc-screenplay\n% title: Story\n% cursor: 0:0\n";

// Sets the flags for as long as the object lives. The end clears the variable and doesn't bring
// back an earlier value, so two of these must not overlap. The tests make it before their App, so
// the flag is there from the start.
class Flags {
  public:
    explicit Flags(const char* value) { ::setenv("QW_FLAGS", value, 1); }
    ~Flags() { ::unsetenv("QW_FLAGS"); }
};

class NewPieceTest : public test::PieceTest {
  protected:
    // An App on a piece of the writing folder with words typed and not yet saved.
    App modified_piece() {
        // The cursor goes to 0:0 before typing, so the unsaved text reads "More First words."
        // while the file still has "First words."; a test can tell from the file whether a save
        // took place.
        write_file(writing / "Before.qw", "% preset: demy\nFirst words.\n");
        App app = open(writing / "Before.qw");
        app.set_cursor(0, 0);
        type(app, "More ");
        EXPECT_TRUE(app.modified);
        return app;
    }
};

TEST_F(NewPieceTest, AFreeNameGetsTheTextAndTheAppSwitchesToIt) {
    Flags flags("tour");
    App app = modified_piece();
    const fs::path elsewhere = root / "Elsewhere";
    fs::create_directories(elsewhere);
    // A folder chosen for one new piece: making the piece uses the choice up, and the folder moves
    // to the settings' list of earlier ones.
    app.chosen_folder = elsewhere.string();

    app.create_new_piece(elsewhere / "Story.qw", script_text);
    EXPECT_EQ(read_file(elsewhere / "Story.qw"), script_text);
    // The App just notes the path to switch to and goes on holding the old piece. The test plays
    // the shell's part further down by opening that path itself.
    EXPECT_EQ(app.switch_to, (elsewhere / "Story.qw").string());
    EXPECT_NE(read_file(writing / "Before.qw").find("More First words."), std::string::npos)
        << "the open piece is saved before the switch";
    EXPECT_FALSE(app.chosen_folder);
    ASSERT_EQ(app.settings.earlier.size(), 1u);
    // Compared as paths and not as text, so another spelling of the same folder would pass.
    EXPECT_TRUE(paths_equal(app.settings.earlier[0], elsewhere));
    EXPECT_EQ(app.settings.tour_met, std::vector<std::string>{"script"});
    EXPECT_NE(read_file(config / "settings").find("tour_met = script"), std::string::npos);

    // The shell opens what the App switched to: the new piece, with its lock.
    App next = open(elsewhere / "Story.qw");
    EXPECT_TRUE(next.piece_lock.has_value());
    EXPECT_EQ(next.preset().id, "bbc-screenplay");

    // A second script in the same App: the kind is already in the list and must not be added
    // twice.
    app.create_new_piece(writing / "Story 2.qw", script_text);
    EXPECT_EQ(app.settings.tour_met, std::vector<std::string>{"script"}) << "counted once";
}

TEST_F(NewPieceTest, TheKindTheTourCountsFollowsThePreset) {
    Flags flags("tour");
    // A text with no preset line counts as a novel, while an unknown preset counts as nothing and
    // doesn't fall back to the novel. Article has no kind in the tour, and an ordinary letter
    // isn't counted on this copy.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"% title: Story\n", {"novel"}},   {"% preset: article\n% title: Story\n", {}},
        {"% preset: poetry\n", {"poems"}}, {"% preset: journal\n", {"journal"}},
        {"% preset: letter\n", {}},  // this copy is no correspondent's
        {"% preset: nonesuch\n", {}},      {"Words first.\n% preset: demy\n", {"novel"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        fs::remove(config / "settings");  // each case meets its kind for the first time
        App app(Document{}, std::nullopt);
        // Numbered names keep the cases apart; with one shared name the second case would be
        // refused as taken.
        app.create_new_piece(writing / fmt::format("Piece {}.qw", i), cases[i].first);
        EXPECT_EQ(app.settings.tour_met, cases[i].second) << cases[i].first;
    }
}

TEST_F(NewPieceTest, InATestRunTheTourCountsOnlyWithItsFlag) {
    App app(Document{}, std::nullopt);
    // No Flags object here, so nothing is counted, but the piece is still made and switched to.
    app.create_new_piece(writing / "Story.qw", script_text);
    EXPECT_TRUE(app.settings.tour_met.empty());
    EXPECT_EQ(app.switch_to, (writing / "Story.qw").string());
}

TEST_F(NewPieceTest, ATakenNameBringsThePromptBackWithTheTitle) {
    write_file(writing / "Story.qw", "the writer's own\n");
    App app(Document{}, std::nullopt);
    // Refused without touching the file that's there. The prompt opens again with "Story" from the
    // title line, so the writer can change the name without typing it anew, and no switch is
    // noted.
    app.create_new_piece(writing / "Story.qw", script_text);
    EXPECT_EQ(app.status, "There's one with that name there already: another name");
    EXPECT_EQ(read_file(writing / "Story.qw"), "the writer's own\n");
    const auto* field = app.screen.get<Screen::Field>();
    // ASSERT and not EXPECT, as the lines below read through the pointer.
    ASSERT_TRUE(field);
    EXPECT_EQ(field->kind, FieldKind::NewDocument);
    EXPECT_EQ(field->field.text, "Story");
    EXPECT_FALSE(app.switch_to);

    // Without a title line the prompt holds the file's name.
    write_file(writing / "Notes.qw", "x\n");
    // This text has no title line, so the prompt falls back on the file's name without its
    // extension.
    app.create_new_piece(writing / "Notes.qw", "% preset: demy\n");
    EXPECT_EQ(app.screen.get<Screen::Field>()->field.text, "Notes");
}

TEST_F(NewPieceTest, InjectedFailuresByKind) {
    // EACCES and EPERM share one message, a used-up quota reads as no room, and EIO stands for the
    // errors that get the general wording. Each message names the folder by its last part, not by
    // its full path.
    const std::vector<std::pair<int, std::string>> cases = {
        {EACCES,
         "Quenwick isn't allowed to write in “writing”. Choose another in Settings, under "
         "Kept in."},
        {EPERM,
         "Quenwick isn't allowed to write in “writing”. Choose another in Settings, under "
         "Kept in."},
        {EDQUOT, "There's no room left in “writing”. Choose another in Settings, under Kept in."},
        {EIO, "It couldn't be made in “writing”. Choose another in Settings, under Kept in."},
    };
    for (const auto& [error, message] : cases) {
        App app(Document{}, std::nullopt);
        // Differs from the folder of the path below on purpose: the message must name the folder
        // the file was to go in, "writing", and not the chosen one.
        app.chosen_folder = (root / "Elsewhere").string();
        inject_piece_file_failure(error);
        app.create_new_piece(writing / "Story.qw", script_text);
        EXPECT_EQ(app.status, message) << error;
        EXPECT_FALSE(fs::exists(writing / "Story.qw"));
        EXPECT_TRUE(app.screen.is<Screen::Field>());
        // The opposite of a success, which clears the choice and lists the folder as an earlier
        // one. Here the prompt is open again, and the next name should go to the same place.
        EXPECT_TRUE(app.chosen_folder) << "kept for the next name";
        EXPECT_TRUE(app.settings.earlier.empty());
    }
}

// Runs `body` in a child with a mount namespace of its own, a tmpfs with `options` mounted on
// `where`: 77 when mounting isn't allowed here, else 0 when `body` answers true.
int with_tmpfs(const fs::path& where, const char* options, const std::function<bool()>& body) {
    // The mount lives and dies with a child process, so the test's own process never sees it and
    // has nothing to unmount.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        // The order matters. The new namespace comes first; then every mount in it is made
        // private, since it may start out sharing mounts with the old one and the tmpfs would then
        // appear outside; the tmpfs comes last. If any step is refused, the child answers 77.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) != 0)
            ::_exit(77);
        ::_exit(body() ? 0 : 1);
    }
    // The child leaves by _exit, so it neither runs the parent's exit handlers nor goes on to the
    // remaining tests.
    int status = 0;
    // A signal can interrupt the wait; that isn't a failure, so it's tried again.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal, as by the 60-second alarm, gives -1, which is neither success nor
    // the skip value, so the test fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(NewPieceTest, AFullFolderLeavesNoFileBehind) {
    const fs::path full = root / "Full";
    fs::create_directories(full);
    // The body answers a bool because an EXPECT that failed in the child would be recorded there
    // and not in the parent.
    const int result = with_tmpfs(full, "size=64k", [&] {
        {
            // The inner block closes the stream, so its last buffered bytes are written before the
            // App tries to make the file.
            std::ofstream filler(full / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            // 64 blocks of 4096 bytes are 256 KiB, four times what the mount holds; the loop ends
            // early once a write fails.
            for (int i = 0; i < 64 && filler; ++i) filler << block;
        }
        App app(Document{}, std::nullopt);
        app.create_new_piece(full / "Story.qw", script_text);
        return app.status ==
                   "There's no room left in “Full”. Choose another in Settings, under "
                   "Kept in." &&
               !fs::exists(full / "Story.qw") && app.screen.is<Screen::Field>();
    });
    if (result == 77) GTEST_SKIP() << "mounting isn't allowed here";
    EXPECT_EQ(result, 0);
}

TEST_F(NewPieceTest, AReadOnlyFolderIsNotAllowed) {
    const fs::path read_only = root / "Shelf";
    fs::create_directories(read_only);
    // "ro" makes the mount itself read-only, so even a privileged user can't create the file. The
    // kernel reports that with an error of its own, EROFS, and it must read the same as a missing
    // permission.
    const int result = with_tmpfs(read_only, "ro,size=64k", [&] {
        App app(Document{}, std::nullopt);
        app.create_new_piece(read_only / "Story.qw", script_text);
        return app.status ==
                   "Quenwick isn't allowed to write in “Shelf”. Choose another in "
                   "Settings, under Kept in." &&
               !fs::exists(read_only / "Story.qw");
    });
    if (result == 77) GTEST_SKIP() << "mounting isn't allowed here";
    EXPECT_EQ(result, 0);
}

// The two rows are built directly from the arguments, without an App or any flag in the
// environment.
TEST(NewPieceRows, TheLetterRowByCopy) {
    const MenuEntry love = letter_choice_entry(true, true, 5);
    EXPECT_EQ(love.label, "Love letter");
    // The index handed in goes unchanged into the command, so it must be the row's place in the
    // list the command is later looked up in.
    EXPECT_EQ(love.command, Command::with_index(T::NewDocumentAs, 5));
    EXPECT_EQ(love.section, "Start something new");
    EXPECT_TRUE(love.keys.empty());
    EXPECT_NE(love.help.find("set as one on a sheet of A5 notepaper: "), std::string::npos);
    EXPECT_NE(love.help.find("See it as Ilvane will (Ctrl+L)"), std::string::npos);
    EXPECT_TRUE(
        love.help.ends_with(" The first time, a few things to try sit in the corner as you "
                            "write: do them in any order, or put them away."));

    // This help is compared in full, which pins down the A4 sheet, the other correspondent's name
    // and the absence of the sentence about things to try.
    const MenuEntry letter = letter_choice_entry(false, false, 4);
    EXPECT_EQ(letter.label, "Letter");
    EXPECT_EQ(letter.command, Command::with_index(T::NewDocumentAs, 4));
    EXPECT_EQ(letter.help,
              "A letter, set as one on a sheet of A4: your address and the date, Dear…, what you "
              "have to say, and your name beneath the closing. See it as Corran will (Ctrl+L), and "
              "post it from there. You'll be asked for its name.");
}

TEST_F(NewPieceTest, ThisCopyAddsNoLetterRow) {
    App app(Document{}, std::nullopt);
    std::vector<MenuEntry> rows;
    // Adds to the vector it's given and doesn't answer a new one, so an empty vector afterwards
    // means no row was added.
    app.new_piece_choices(rows);
    EXPECT_TRUE(rows.empty());
}

TEST(NewPieceRows, TheTourKindsOfPresets) {
    // The preset found is dereferenced at once, so every id used below has to be one by_name
    // knows.
    const auto kind = [](std::string_view id, bool correspondent) {
        return new_piece_tour_kind(*Preset::by_name(id), correspondent);
    };
    EXPECT_EQ(kind("demy", false), TourKind::Novel);
    EXPECT_EQ(kind("a4-manuscript", false), TourKind::Novel);
    EXPECT_EQ(kind("bbc-screenplay", false), TourKind::Script);
    EXPECT_EQ(kind("journal", false), TourKind::Journal);
    EXPECT_EQ(kind("poetry", false), TourKind::Poems);
    // The second argument matters for letters: the love letter counts on a correspondent's copy,
    // the plain letter here has no kind, and an article has none even for a correspondent.
    EXPECT_EQ(kind("loveletter", true), TourKind::Letter);
    EXPECT_EQ(kind("letter", false), std::nullopt);
    EXPECT_EQ(kind("article", true), std::nullopt);
    // Holds Letter to the number 4; a new kind put in before it would fail here.
    EXPECT_EQ(static_cast<int>(TourKind::Letter), 4);
}

}  // namespace
}  // namespace qw
