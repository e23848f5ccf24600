/*
 * Checks where the program puts its folders, how it compares and names paths, and how it replaces
 * a file in one step. The plain folder tests set the environment variables they depend on, because
 * earlier tests leave theirs behind. Tests that touch the disk run in a home of their own from
 * TestHome. Changing the writing folder goes through Settings, which is loaded again to see what
 * reached the disk. The atomic write tests inject a failure at a chosen step, or let two processes
 * compete for one path.
 */
#include "qw/storage/folders.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qw/storage/files.hpp"
#include "qw/storage/labels.hpp"
#include "test_home.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using test::read_file;
using test::write_file;

struct FolderCase {
    const char* name;
    const char* home;            // nullptr: HOME unset
    const char* writing_env;     // nullptr: unset
    const char* folder_setting;  // nullptr: unset (as read from the file)
    const char* writing;
};

TEST(Folders, WritingFolderTable) {
    // The setting wins over the variable, and the variable over the default. A tilde is expanded
    // in the setting but kept as it stands in the variable. With no home at all, the default keeps
    // its "~".
    const FolderCase cases[] = {
        {"default", "/home/w", nullptr, nullptr, "/home/w/Writing"},
        {"empty env", "/home/w", "", nullptr, "/home/w/Writing"},
        {"env literal", "/home/w", "~/Elsewhere", nullptr, "~/Elsewhere"},
        {"setting expands", "/home/w", "/env/w", "~/Elsewhere", "/home/w/Elsewhere"},
        {"no home", nullptr, nullptr, nullptr, "~/Writing"},
    };
    // USERPROFILE is cleared because it serves as the home when HOME is unset, which would spoil
    // the "no home" case.
    for (const auto& c : cases) {
        ::unsetenv("USERPROFILE");
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        if (c.writing_env)
            ::setenv("QW_WRITING_DIR", c.writing_env, 1);
        else
            ::unsetenv("QW_WRITING_DIR");
        Settings s =
            Settings::parse(c.folder_setting ? std::string("folder = ") + c.folder_setting : "");
        EXPECT_EQ(writing_dir(s), fs::path(c.writing)) << c.name;
    }
}

// With neither HOME nor USERPROFILE these two give nullopt, where writing_dir still gives a path.
// An empty QW_DATA_DIR counts as set, unlike an empty QW_WRITING_DIR.
TEST(Folders, DataAndConfigFolders) {
    ::unsetenv("QW_DATA_DIR");
    ::unsetenv("QW_CONFIG_DIR");
    ::unsetenv("HOME");
    ::setenv("USERPROFILE", "/users/w", 1);
    EXPECT_EQ(data_dir(), fs::path("/users/w/.local/share/quenwick"));
    EXPECT_EQ(config_dir(), fs::path("/users/w/.config/quenwick"));
    ::unsetenv("USERPROFILE");
    EXPECT_EQ(data_dir(), std::nullopt);
    EXPECT_EQ(config_dir(), std::nullopt);
    ::setenv("QW_DATA_DIR", "", 1);  // empty, but set: files land in the current folder
    EXPECT_EQ(data_dir(), fs::path(""));
    ::setenv("QW_CONFIG_DIR", "/c\xff", 1);  // not UTF-8: as if unset
    EXPECT_EQ(config_dir(), std::nullopt);
}

// Only a leading "~/" is replaced. A lone "~", another user's "~bob" and a tilde further in stay
// as they are.
TEST(Folders, ExpandTilde) {
    ::setenv("HOME", "/home/w", 1);
    EXPECT_EQ(expand_tilde("~"), fs::path("~"));
    EXPECT_EQ(expand_tilde("~/"), fs::path("/home/w/"));
    EXPECT_EQ(expand_tilde("~/a/b"), fs::path("/home/w/a/b"));
    EXPECT_EQ(expand_tilde("~bob/a"), fs::path("~bob/a"));
    EXPECT_EQ(expand_tilde("/x/~/y"), fs::path("/x/~/y"));
}

TEST(Folders, PathsCompareByComponents) {
    EXPECT_TRUE(paths_equal("/a//b/", "/a/b"));
    EXPECT_TRUE(paths_equal("/a/./b", "/a/b"));
    // ".." is not folded away, since after a link it may lead somewhere other than the text
    // suggests.
    EXPECT_FALSE(paths_equal("/a/../b", "/b"));
    EXPECT_FALSE(paths_equal("a/b", "/a/b"));
    EXPECT_TRUE(path_is_inside("/home/w/Documents", "/home/w/"));
    // "/home/wx" begins with the text "/home/w" but has a different last component, so comparing
    // plain prefixes would give the wrong answer.
    EXPECT_FALSE(path_is_inside("/home/wx", "/home/w"));
}

// For a piece, the name describes the folder that holds it, not the file. Below home the folders
// are joined from home downwards; outside it only the last one is named. The root has no last
// component and stands for itself.
TEST(Folders, DisplayNames) {
    ::setenv("HOME", "/home/w", 1);
    EXPECT_EQ(display_path("/home/w/Writing/Story.qw"), "Writing, in your home folder");
    EXPECT_EQ(display_path("/home/w/Documents/Writing/Story.qw"), "Documents \u203A Writing");
    EXPECT_EQ(display_path("/home/w/Story.qw"), "your home folder");
    EXPECT_EQ(display_path("/mnt/usb/Story.qw"), "usb");
    EXPECT_EQ(display_path("/sdcard/Android/data/x/files/Story.qw"),
              "Quenwick's own folder on this device");
    EXPECT_EQ(folder_display_name("/"), "/");
}

class AbsolutePath : public test::TestHome {};

TEST_F(AbsolutePath, ResolvesLinksOfExistingParentsButNotDotDotByHand) {
    fs::create_directories(root / "real" / "sub");
    fs::create_directory_symlink(root / "real" / "sub", root / "link");
    // The expected paths start from the resolved folder, because the test root may itself lie
    // behind a link.
    const fs::path real = fs::canonical(root / "real");
    // Links are resolved as far as the path exists and the rest is added unchanged, so a piece not
    // yet written still gets its real place.
    EXPECT_EQ(absolute_path(root / "link" / "new.qw"), real / "sub" / "new.qw");
    EXPECT_EQ(absolute_path(root / "link" / "missing" / "new.qw"),
              real / "sub" / "missing" / "new.qw");
    // ".." after a link goes to the link target's parent, as the system resolves it.
    EXPECT_EQ(absolute_path(root / "link" / ".." / "x.qw"), real / "x.qw");
    EXPECT_EQ(absolute_path(""), fs::path(""));
    EXPECT_EQ(canonical_path("no/such/file"), fs::path("no/such/file"));
}

class FolderChoices : public test::TestHome {};

// Of the six entries in `media` only "USB" is offered: names starting with a dot or an underscore,
// "com.apple.x", the link and the plain file are left out. Parents keep the order given, with
// names sorted inside each, so "A" precedes "B". A parent that does not exist adds nothing.
TEST_F(FolderChoices, SuggestionsKeepOnlyPlainFolders) {
    const fs::path media = root / "media" / "w";
    fs::create_directories(media / "USB");
    fs::create_directories(media / ".hidden");
    fs::create_directories(media / "_trash");
    fs::create_directories(media / "com.apple.x");
    fs::create_directories(root / "other");
    fs::create_directory_symlink(root / "other", media / "Link");
    write_file(media / "file", "x");
    const fs::path run = root / "run" / "w";
    fs::create_directories(run / "B");
    fs::create_directories(run / "A");
    EXPECT_EQ(folder_suggestions_in({media, run, root / "missing"}),
              (std::vector<fs::path>{media / "USB", run / "A", run / "B"}));
}

TEST_F(FolderChoices, ChangingTheFolderRemembersOnlyFoldersWithPieces) {
    Settings s;
    const fs::path empty = root / "empty", full = root / "full", waste = root / "waste";
    fs::create_directories(empty);
    write_file(full / "a.qw", "x");
    // The only piece lies one folder down, in "Waste paper", and that is enough for `waste` to be
    // remembered.
    write_file(waste / "Waste paper" / "b.qw", "x");
    s.folder = empty;
    // Leaving `empty` adds nothing, leaving `full` lists it, and going back to `full` removes it
    // while `waste` is added.
    change_writing_folder(s, full, true);
    EXPECT_TRUE(s.earlier.empty());
    change_writing_folder(s, waste, true);
    EXPECT_EQ(s.earlier, std::vector<fs::path>{full});
    change_writing_folder(s, full, true);  // back to a remembered folder: it leaves the list
    EXPECT_EQ(s.earlier, std::vector<fs::path>{waste});
    EXPECT_EQ(s.folder, full);
    Settings read = Settings::load();
    EXPECT_EQ(read.folder, full);
    EXPECT_EQ(read.earlier, std::vector<fs::path>{waste});

    remember_earlier_folder(s, full, true);   // the writing folder itself
    remember_earlier_folder(s, waste, true);  // already listed
    // `empty` is listed although it holds no pieces, so that check belongs to
    // change_writing_folder. With false the list changes only in memory: the load below still
    // finds `waste` alone.
    remember_earlier_folder(s, empty, false);
    EXPECT_EQ(s.earlier, (std::vector<fs::path>{waste, empty}));
    EXPECT_EQ(Settings::load().earlier, std::vector<fs::path>{waste});
}

class AtomicWrite : public test::TestHome {
  protected:
    // Clears the injected failure even when an ASSERT leaves a test early; otherwise later writes
    // would fail too.
    void TearDown() override {
        inject_atomic_write_failure(AtomicWriteStep::None, 0);
        TestHome::TearDown();
    }
};

TEST_F(AtomicWrite, ReplacesAndLeavesNoTemporary) {
    const fs::path p = root / "f";
    ASSERT_TRUE(write_atomically(p, "one"));
    ASSERT_TRUE(write_atomically(p, "two"));
    EXPECT_EQ(read_file(p), "two");
    EXPECT_FALSE(fs::exists(root / "f.writing"));
    // A temporary left by a crash, longer than the new text, is reused and truncated.
    write_file(root / "f.writing", "leftover from a crash, quite long");
    ASSERT_TRUE(write_atomically(p, "three"));
    EXPECT_EQ(read_file(p), "three");
}

// The error is the system's own text, and the absent parent folder is not created.
TEST_F(AtomicWrite, MissingFolderFailsWithoutTemporary) {
    auto r = write_atomically(root / "no" / "f", "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory");
    EXPECT_FALSE(fs::exists(root / "no"));
}

TEST_F(AtomicWrite, FailureAtAnyStepKeepsTheOldFile) {
    const fs::path p = root / "f";
    // The length is given because of the NUL inside: without it the string would stop after "old"
    // and the comparison would miss the other seven bytes.
    const std::string old = std::string("old\0bytes\n", 10);
    for (auto step : {AtomicWriteStep::Open, AtomicWriteStep::Write, AtomicWriteStep::Sync,
                      AtomicWriteStep::Rename}) {
        write_file(p, old);
        inject_atomic_write_failure(step, ENOSPC);
        auto r = write_atomically(p, "new text");
        inject_atomic_write_failure(AtomicWriteStep::None, 0);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "No space left on device");
        EXPECT_EQ(read_file(p), old);
        EXPECT_FALSE(fs::exists(root / "f.writing"));
    }
}

TEST_F(AtomicWrite, KeepsAGivenMode) {
    const fs::path p = root / "f";
    ASSERT_TRUE(write_atomically(p, "x", 0600));
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicWrite, TwoProcessesWritingOnePathNeverShowAHalfVersion) {
    const fs::path p = root / "shared";
    // Different letters and lengths, so a mixed or cut-off file equals neither text.
    const std::string a(100'000, 'a'), b(60'000, 'b');
    ASSERT_TRUE(write_atomically(p, a));
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            bool ok = true;
            // The write stands before `&& ok`, so it still runs after an earlier failure. _exit
            // then ends the child at once; returning would carry it on into the parent's checks
            // and the teardown of the shared home.
            for (int i = 0; i < 150; ++i)
                ok = write_atomically(p, k == 0 ? a : b).has_value() && ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    int bad = 0;
    // Bad reads are only counted here and judged after both children are waited for, so a failure
    // cannot leave them writing into a removed folder.
    for (int i = 0; i < 400; ++i) {
        std::string seen = read_file(p);
        if (seen != a && seen != b) ++bad;
    }
    for (pid_t kid : kids) {
        int status = 0;
        ::waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(bad, 0);
    const std::string last = read_file(p);
    EXPECT_TRUE(last == a || last == b);
    EXPECT_FALSE(fs::exists(root / "shared.writing"));
}

}  // namespace
}  // namespace qw
