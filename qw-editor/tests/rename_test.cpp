// Renaming a piece from Your writing: the file, its versions, hidden backup and brought-in row
// follow; the title line; the refusals; the open piece's lock and path.
#include "qw/tools/rename.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "prompt_fixture.hpp"
#include "qw/process.hpp"
#include "qw/storage/bring_in.hpp"
#include "qw/storage/folders.hpp"
#include "qw/storage/open_lock.hpp"
#include "qw/storage/save.hpp"
#include "qw/storage/versions.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// The title is not the first header line, so a rename has to replace it in place and keep the
// preset line above it.
constexpr std::string_view kOld = "% preset: demy\n% title: Old\nOnce upon a time.\n";
constexpr std::string_view kCantChange =
    "This one can't be changed here, so it keeps its name. Save a copy (Ctrl+Shift+S) to rename it";

class Renaming : public test::PromptTest {
  protected:
    void TearDown() override {
        // The guard matters: kill with -1 would signal every process the user may signal. The
        // child is reaped after the kill so that no zombie outlives the test.
        if (other > 0) {
            ::kill(other, SIGKILL);
            wait_child(other);
        }
        PromptTest::TearDown();
    }

    // "Old.qw" with an earlier version, a hidden backup and a brought-in row.
    fs::path old_piece(std::string_view text = kOld) {
        const fs::path old = writing / "Old.qw";
        write_file(old, text);
        // EXPECT is used because this helper returns a value, and the ASSERT macros only compile
        // in functions returning void.
        EXPECT_TRUE(keep_version(old, "earlier words"));
        write_file(writing / ".Old.qw.backup", text);
        write_file(home / "source.txt", "source");
        record_brought_in(home / "source.txt", old);
        return old;
    }

    // Your writing on `app`, the rename prompt opened on the row of `piece`.
    void start(App& app, const fs::path& piece) {
        (void)app.writing_list();
        ASSERT_TRUE(app.menu);
        for (std::size_t i = 0; i < app.menu->entries.size(); ++i) {
            // A row's number is not its index in list_paths, since the menu may hold other
            // commands. The path is found through the command's own index, which is checked
            // against the size before use.
            const Command& c = app.menu->entries[i].command;
            if (c.tag == Command::Tag::OpenFile && c.index < app.list_paths.size() &&
                paths_equal(app.list_paths[c.index], piece)) {
                app.menu->selected = i;
                app.start_rename(i);
                return;
            }
        }
        // FAIL leaves only this helper, not the test that called it, so tests that need the prompt
        // check for it again themselves.
        FAIL() << "no row for " << piece;
    }

    void rename(App& app, std::string typed) {
        ASSERT_TRUE(prompt(app));
        // The typed text replaces what the field held, and Enter then submits it.
        enter(app, FieldKind::Rename, std::move(typed));
    }

    // A lock on the piece held by another live process.
    void hold_elsewhere(const fs::path& piece) {
        // The lock must name a process that is really running, so a sleeping child stands in for
        // the other window. It has to live longer than the test's use of the lock.
        ChildCommand sleep;
        sleep.argv = {"sleep", "30"};
        auto pid = spawn_child(sleep);
        ASSERT_TRUE(pid);
        // Stored before anything else can fail, so TearDown can still end the child.
        other = *pid;
        const fs::path lock = *open_lock_path(piece);
        fs::create_directories(lock.parent_path());
        // The lock holds the process id, the piece's path and the process's start time, one per
        // line, then a 1. The check at the end confirms that this hand-written form is recognised.
        write_file(lock, fmt::format("{}\n{}\n{}\n1\n", other, piece.string(),
                                     process_start_time_utc(other).value_or("")));
        ASSERT_TRUE(is_open_elsewhere(piece));
    }

    // Process id of the child holding a lock, or -1 when there is none to end.
    pid_t other = -1;
};

TEST_F(Renaming, AClosedPieceAndEverythingOnItsPath) {
    const fs::path old = old_piece();
    App app = App::home();
    start(app, old);
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->field, Field::with_text("Old"));
    // The extension is typed as well, but it must not be doubled: the file becomes Storm.qw and
    // the title just "Storm".
    rename(app, "Storm.qw");
    const fs::path storm = writing / "Storm.qw";
    EXPECT_EQ(app.status, "Renamed: Storm, in Writing. Its earlier versions came with it");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(read_file(storm), "% preset: demy\n% title: Storm\nOnce upon a time.\n");
    // The backup is moved byte for byte, so its title line still says Old.
    EXPECT_EQ(read_file(writing / ".Storm.qw.backup"), kOld);
    EXPECT_FALSE(fs::exists(writing / ".Old.qw.backup"));
    const std::vector<VersionEntry> versions = list_versions(storm);
    EXPECT_EQ(versions.size(), 2u) << "the earlier version and the safety copy";
    EXPECT_TRUE(list_versions(old).empty());
    ASSERT_EQ(read_brought_in().size(), 1u);
    EXPECT_TRUE(paths_equal(read_brought_in()[0].piece, storm));
    EXPECT_FALSE(app.rename_path);
    ASSERT_TRUE(app.screen.is<Screen::Menu>());
    // The selection is looked up afresh through the menu, because row and path indexes from before
    // the rename may no longer hold.
    const Command& chosen = app.menu->entries[app.menu->selected].command;
    EXPECT_TRUE(paths_equal(app.list_paths[chosen.index], storm)) << "the renamed row is chosen";
}

TEST_F(Renaming, ANameThatGivesTheSameFile) {
    const fs::path old = old_piece();
    App app = App::home();
    start(app, old);
    // "Old?" leads to the file name Old.qw again, so nothing moves. Only the title line is
    // rewritten, keeping the question mark, and the backup stays where it was. The existing file
    // must not be refused as a name already taken.
    rename(app, "Old?");
    EXPECT_EQ(app.status, "Renamed: Old?");
    EXPECT_EQ(read_file(old), "% preset: demy\n% title: Old?\nOnce upon a time.\n");
    EXPECT_EQ(read_file(writing / ".Old.qw.backup"), kOld);
}

TEST_F(Renaming, NamesRefusedAtThePrompt) {
    const fs::path old = old_piece();
    write_file(writing / "Taken.qw", "% title: Taken\n");
    App app = App::home();
    start(app, old);
    rename(app, "   ");
    EXPECT_EQ(app.status, "It needs a name  ·  Back (Esc)");
    // Typed into the same prompt, which shows that the blank name above was refused without
    // closing it.
    rename(app, "Taken");
    EXPECT_EQ(app.status,
              "There's already a piece called “Taken” in Writing: another name, please");
    ASSERT_TRUE(prompt(app));
    EXPECT_EQ(prompt(app)->field.text, "Taken");
    EXPECT_TRUE(app.rename_path) << "still renaming";
    EXPECT_EQ(read_file(writing / "Taken.qw"), "% title: Taken\n");
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(Renaming, PiecesThatMustNotChange) {
    const struct {
        const char* name;
        // The UTF-16 case passes its length, 5, because a zero byte inside would otherwise end the
        // string early. After the two-byte mark and one full unit, a single byte is left over, so
        // the text cannot be decoded cleanly.
        std::string bytes;
        bool read_only;
    } cases[] = {
        {"read-only", std::string(kOld), true},
        {"newer", "% format: 3\n% title: Old\nText.\n", false},
        {"odd UTF-16", std::string("\xFF\xFE\x25\x00\x20", 5), false},
    };
    for (const auto& c : cases) {
        const fs::path old = writing / "Old.qw";
        write_file(old, c.bytes);
        if (c.read_only) ::chmod(old.c_str(), 0444);
        App app = App::home();
        start(app, old);
        rename(app, "Storm");
        EXPECT_EQ(app.status, kCantChange) << c.name;
        EXPECT_TRUE(fs::exists(old)) << c.name;
        EXPECT_FALSE(fs::exists(writing / "Storm.qw")) << c.name;
        // Unlike a name already taken, this refusal ends the rename, since no other name would
        // help.
        EXPECT_FALSE(app.rename_path) << c.name;
        ::chmod(old.c_str(), 0644);
        // The cases share one file name, so each must start without the previous case's file.
        fs::remove(old);
    }
}

TEST_F(Renaming, APieceOpenInAnotherWindow) {
    const fs::path old = old_piece();
    App app = App::home();
    // The lock appears after the app starts but before the rename does, so the refusal comes at
    // once and no prompt opens.
    hold_elsewhere(old);
    start(app, old);
    EXPECT_EQ(app.status, "That one's open in another Quenwick window: rename it there");
    EXPECT_FALSE(prompt(app));

    // Opened elsewhere while the prompt showed: refused at Enter too.
    ::kill(other, SIGKILL);
    wait_child(other);
    // The id is cleared once the child is reaped, so TearDown cannot signal an id the system may
    // have reused.
    other = -1;
    // The test does not delete the lock file. It stops counting because the process it names is
    // gone.
    ASSERT_FALSE(is_open_elsewhere(old));
    App later = App::home();
    start(later, old);
    ASSERT_TRUE(prompt(later));
    hold_elsewhere(old);
    rename(later, "Storm");
    EXPECT_EQ(later.status, "That one's open in another Quenwick window: rename it there");
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(Renaming, TheOpenPieceMovesWithItsLock) {
    const fs::path old = old_piece();
    App app = open(old);
    ASSERT_TRUE(app.piece_lock && app.piece_lock->path);
    app.set_cursor(0, 0);
    // This leaves an unsaved edit at the very start of the text. The rename has to save it first,
    // which is why the piece ends up unmodified and the new file contains these words.
    type(app, "New ");
    start(app, old);
    ASSERT_TRUE(prompt(app));
    rename(app, "Storm");
    const fs::path storm = writing / "Storm.qw";
    EXPECT_EQ(app.path, storm);
    EXPECT_EQ(app.doc.metadata.at("title"), "Storm");
    EXPECT_FALSE(app.modified);
    ASSERT_TRUE(app.piece_lock && app.piece_lock->path);
    // The lock has to follow the piece: the app now holds one for the new path, and the old lock
    // file is gone.
    EXPECT_EQ(*app.piece_lock->path, storm);
    EXPECT_FALSE(fs::exists(*open_lock_path(old)));
    const Document saved = Document::parse(read_file(storm));
    EXPECT_EQ(saved.metadata.at("title"), "Storm");
    EXPECT_NE(read_file(storm).find("New Once upon a time."), std::string::npos);
}

TEST_F(Renaming, AFailedFirstSaveKeepsTheName) {
    const fs::path old = old_piece();
    App app = open(old);
    type(app, "New ");
    start(app, old);
    // Set just before the rename, so the save it makes first is the one that fails. It is cleared
    // straight after, ahead of any assertion that could leave the test early with the failure
    // still active.
    inject_piece_save_failure(AtomicWriteStep::Write, ENOSPC);
    rename(app, "Storm");
    inject_piece_save_failure(AtomicWriteStep::None, 0);
    ASSERT_TRUE(app.status);
    EXPECT_TRUE(app.status->starts_with("Couldn't save it first, so it keeps its name: "))
        << *app.status;
    EXPECT_TRUE(fs::exists(old));
    EXPECT_EQ(app.path, old);
    ASSERT_TRUE(prompt(app));
    // The prompt stays open with the typed name, so the user can try again without retyping it.
    EXPECT_EQ(prompt(app)->field.text, "Storm");
}

TEST(RewriteTitleLine, Cases) {
    // The key matches in any letter case and is written back in lower case, and the CRLF line
    // ending is kept.
    EXPECT_EQ(rewrite_title_line("% preset: demy\r\n% Title: Old\r\nText\r\n", "New"),
              "% preset: demy\r\n% title: New\r\nText\r\n");
    // With no title line, one is added at the top of the header, but after the byte order mark,
    // which must remain the first bytes of the file.
    EXPECT_EQ(rewrite_title_line("\xEF\xBB\xBF% preset: demy\nText\n", "New"),
              "\xEF\xBB\xBF% title: New\n% preset: demy\nText\n");
    // A title without a final newline gains one.
    EXPECT_EQ(rewrite_title_line("% title: Old", "New"), "% title: New\n");
    EXPECT_EQ(rewrite_title_line("% a: b\n\n% title: later\n", "New"),
              "% title: New\n% a: b\n\n% title: later\n")
        << "a title line after the header is not the header's";
    // Only the first of two title lines is replaced.
    EXPECT_EQ(rewrite_title_line("% title: One\n% title: Two\n", "New"),
              "% title: New\n% title: Two\n");
}

TEST(RenameHelpers, PathsAndFiles) {
    EXPECT_EQ(hidden_backup_path("/w/Storm.qw"), fs::path("/w/.Storm.qw.backup"));
    EXPECT_EQ(name_and_absolute_path("/w/Storm.qw").first, "Storm.qw");
    // Equal paths are not enough: the file must exist to count as the same.
    EXPECT_FALSE(same_file("/nonexistent/a", "/nonexistent/a"));
    EXPECT_TRUE(same_file("/proc/self", "/proc/self"));
}

}  // namespace
}  // namespace qw
