// Git and the sync command after a save, in real repositories and real shells; the account's
// full name; the cloud page.
#include "qw/storage/sync.hpp"

#include <dirent.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "qw/process.hpp"
#include "qw/storage/full_name.hpp"
#include "writing_fixture.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_file;

// A failing command marks the test as failed, but the function goes on and answers an empty
// string. The failure message reads the first two words of the command, so argv needs at least
// two.
std::string run(const fs::path& in, std::vector<std::string> argv) {
    ChildCommand c;
    c.argv = std::move(argv);
    c.working_dir = in;
    std::expected<ChildResult, std::string> r = run_child(c);
    EXPECT_TRUE(r && r->ok()) << c.argv[0] << " " << c.argv[1];
    return r ? r->out : "";
}

void git_init(const fs::path& folder) {
    fs::create_directories(folder);
    run(folder, {"git", "init", "-q"});
    // Name and address are set in the repository itself, so commits work on a machine whose git
    // has none configured.
    run(folder, {"git", "config", "user.name", "Test Writer"});
    run(folder, {"git", "config", "user.email", "writer@example.com"});
}

TEST(Shell, QuotingAndTheGitText) {
    // A single quote can't stand inside single quotes, so the text is closed, an escaped quote
    // added, and the text opened again.
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    // "--" keeps a file name that starts with a dash from being read as an option. Naming the file
    // in the commit leaves out whatever else is staged, and the push runs if git lists a remote.
    // The text ends in "; ", so another command can follow it.
    EXPECT_EQ(git_commit_text("it's.qw", 120),
              "git add -- 'it'\\''s.qw' && git commit -q -m 'quenwick: it'\\''s.qw (120 words)' -- "
              "'it'\\''s.qw' && if [ -n \"$(git remote)\" ]; then git push -q; fi; ");
}

TEST(Shell, TheFileIsAParameterQuotedToSuitItsPlace) {
    // The path is never pasted into the text; it's passed as $1, with quotes that depend on where
    // {file} stands. Unquoted, it gets double quotes; inside double quotes it goes in bare; inside
    // single quotes these are closed, "$1" added and opened again. An apostrophe within double
    // quotes and an escaped double quote open nothing, so they don't change the place.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cp {file} B/", "cp \"$1\" B/"},
        {"cp \"{file}\" B/", "cp \"$1\" B/"},
        {"cp '{file}' B/", "cp ''\"$1\"'' B/"},
        {"cp {file} A/ && cp {file} B/", "cp \"$1\" A/ && cp \"$1\" B/"},
        {"echo \"it's {file}\"", "echo \"it's $1\""},
        {"echo \\\"{file}", "echo \\\"\"$1\""},
        {"rclone sync", "rclone sync"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sync_command_text(in), out) << in;
}

class SyncTest : public test::PieceTest {
  protected:
    // Despite the name, the App comes back with the "!" typed and not yet saved, so the test's own
    // save has something to write. wait_for_sync makes that save wait for its commands, which lets
    // a test read their results straight afterwards.
    App saved_piece(const fs::path& piece, std::optional<std::string> sync = std::nullopt) {
        write_file(piece, "Some words here\n");
        App app = open(piece);
        app.settings.sync = std::move(sync);
        app.wait_for_sync = true;
        test::PieceTest::type(app, "!");
        return app;
    }
};

TEST_F(SyncTest, ASaveCommitsOnlyItsFileWithoutPushingWhereThereIsNoRemote) {
    git_init(writing);
    // Another file in the same folder that git doesn't know yet; the commit must leave it out.
    write_file(writing / "Other.qw", "Not mine\n");
    App app = saved_piece(writing / "Mine.qw");
    ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    EXPECT_EQ(app.sync_report, "version kept, committed to git");
    EXPECT_EQ(run(writing, {"git", "log", "--format=%s"}), "quenwick: Mine.qw (3 words)\n");
    EXPECT_EQ(run(writing, {"git", "show", "--name-only", "--format="}), "Mine.qw\n");
    // The log may not have been written at all, and an empty string then passes the search below.
    const std::string log = fs::exists(data / "sync.log") ? read_file(data / "sync.log") : "";
    EXPECT_EQ(log.find("push"), std::string::npos) << log;

    type(app, "?");
    // The options name the version and the sync but not the commit, so the file changes while the
    // count of commits stays at 1.
    ASSERT_TRUE(app.save_piece(SaveOptions{.keep_version = true, .run_sync = true}));
    EXPECT_EQ(run(writing, {"git", "rev-list", "--count", "HEAD"}), "1\n") << "no git byte";
}

TEST_F(SyncTest, AWritingFolderBelowTheTopOfAWorkTreeGetsNoCommit) {
    // The repository begins one folder above the writing folder: the piece is inside a work tree,
    // but not at its top.
    git_init(root);
    App app = saved_piece(writing / "Deep.qw");
    ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    EXPECT_EQ(app.sync_report, "version kept");
    // Started directly and not through run, which would count the expected failure as an error:
    // git rev-list fails on HEAD when there's no commit yet.
    ChildCommand count;
    count.argv = {"git", "rev-list", "--count", "HEAD"};
    count.working_dir = root;
    std::expected<ChildResult, std::string> r = run_child(count);
    EXPECT_FALSE(r && r->ok()) << "no commit at all";
}

TEST_F(SyncTest, TheSyncCommandRunsEveryCopyWithTheSamePath) {
    fs::create_directories(root / "A");
    fs::create_directories(root / "B");
    // The doubled braces come out of fmt::format as {file}, left for the sync command to fill in;
    // the single ones take the two folders.
    App app = saved_piece(writing / "Twice.qw",
                          fmt::format("cp {{file}} {}/ && cp {{file}} {}/", (root / "A").string(),
                                      (root / "B").string()));
    ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    // Just the end of the report is compared, since other parts may stand before it.
    EXPECT_TRUE(app.sync_report.ends_with("syncing"));
    EXPECT_EQ(read_file(root / "A" / "Twice.qw"), read_file(writing / "Twice.qw"));
    EXPECT_EQ(read_file(root / "B" / "Twice.qw"), read_file(writing / "Twice.qw"));
}

TEST_F(SyncTest, NamesFromOutsideNeverRunAsCommands) {
    const fs::path dest = root / "B";
    const std::vector<std::string> templates = {"cp {file} B/", "cp \"{file}\" B/",
                                                "cp '{file}' B/"};
    const std::vector<std::string> names = {"with space.qw", "it's.qw", "$(touch x).qw",
                                            "`touch x`.qw"};
    for (const std::string& t : templates) {
        for (const std::string& name : names) {
            // Emptied for every pair, so a copy from an earlier round can't pass for this one's.
            fs::remove_all(dest);
            fs::create_directories(dest);
            // The cd makes the template's "B/" mean the folder under root. It's also where a touch
            // run from a file name would leave its "x", which is why root is looked at below.
            App app = saved_piece(writing / name, "cd " + shell_quote(root.string()) + " && " + t);
            ASSERT_TRUE(app.save_piece(SaveOptions::all()));
            EXPECT_TRUE(fs::exists(dest / name)) << t << " with " << name;
            EXPECT_FALSE(fs::exists(root / "x")) << t << " with " << name;
            EXPECT_FALSE(fs::exists(writing / "x")) << t << " with " << name;
        }
    }
}

// The children of this process that are still there, ended or not.
std::vector<pid_t> own_children() {
    std::vector<pid_t> children;
    // An ended child stays in /proc until its parent has waited for it, so a directory entry whose
    // parent is this process is a child still running or not yet reaped.
    const pid_t self = ::getpid();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Processes are the entries whose names are all digits.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The program's name stands in brackets and may itself hold spaces or brackets, so the
        // fields are read from the last closing one: first the state, then the parent's id.
        const std::size_t close = line.rfind(')');
        // A process can end between the listing and the reading; its line is then empty and it's
        // skipped.
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == self)
            children.push_back(std::stoi(name));
    }
    return children;
}

TEST_F(SyncTest, NoChildIsLeftUnreapedAfterFiftySaves) {
    git_init(writing);
    App app = saved_piece(writing / "Many.qw", "true");
    // Without waiting, each save returns while its command may still be running, so many children
    // can be alive at once and must be reaped later.
    app.wait_for_sync = false;
    for (int i = 0; i < 50; ++i) {
        type(app, "a");
        ASSERT_TRUE(app.save_piece(SaveOptions::all()));
    }
    std::vector<pid_t> left = own_children();
    // Up to 300 waits of 50 ms, so 15 seconds at most, and it ends as soon as no child is left.
    for (int wait = 0; wait < 300 && !left.empty(); ++wait) {
        ::usleep(50'000);
        left = own_children();
    }
    EXPECT_TRUE(left.empty()) << left.size() << " children left";
}

TEST(FullName, FromThePasswdLine) {
    // The full name is the fifth field up to its first comma; what follows, here a room, isn't
    // part of it.
    EXPECT_EQ(full_name_from_passwd("w:x:1000:1000:A. Writer,Room 1,,:/home/w:/bin/sh\n", "w"),
              "A. Writer");
    EXPECT_FALSE(full_name_from_passwd("w:x:1000:1000::/home/w:/bin/sh", "w"));
    // No name is better than a poor one: the login itself in other case, digits alone, an empty
    // field and a line with too few fields all give none.
    EXPECT_FALSE(full_name_from_passwd("writer:x:1:1:WRITER:/h:/s", "writer"));
    EXPECT_FALSE(full_name_from_passwd("w:x:1:1:1234:/h:/s", "w"));
    EXPECT_FALSE(full_name_from_passwd("w:x:1", "w"));
}

TEST_F(SyncTest, TheCloudPageListsRemotesOrHowToSetItUp) {
    ::setenv("QW_RCLONE", (root / "no-such-rclone").c_str(), 1);
    App app(Document{}, std::nullopt);
    app.settings.sync = "rclone copy {file} drive:quenwick";
    // The program named by QW_RCLONE doesn't exist, so there are no remotes to list and the page
    // offers the way to set it up. As a sync command is set, the row to stop comes first.
    app.show_backup_setup();
    ASSERT_EQ(app.menu->entries.size(), 2u);
    EXPECT_EQ(app.menu->title, "Back up to the cloud");
    EXPECT_EQ(app.menu->entries[0].label, "Stop backing up");
    EXPECT_EQ(app.menu->entries[0].help,
              "Now: rclone copy {file} drive:quenwick. Your work stays saved here either way.");
    EXPECT_EQ(app.menu->entries[1].label, "How to set it up");

    const fs::path fake = root / "rclone";
    // Stands in for rclone: the blank line is to be skipped and the spaces around "box:" taken
    // off.
    write_file(fake, "#!/bin/sh\nprintf 'drive:\\n\\n  box: \\n'\n");
    fs::permissions(fake, fs::perms::owner_all);
    ::setenv("QW_RCLONE", fake.c_str(), 1);
    // With no sync command the row to stop is gone, so both entries are remotes.
    app.settings.sync.reset();
    app.show_backup_setup();
    ASSERT_EQ(app.menu->entries.size(), 2u);
    EXPECT_EQ(app.menu->entries[0].label, "Back up to drive:");
    EXPECT_EQ(app.menu->entries[1].label, "Back up to box:");
    // The index counts the remotes kept, not the lines printed: box: is 1 although a blank line
    // stood before it.
    EXPECT_EQ(app.menu->entries[1].command, Command::with_index(Command::Tag::CloudPick, 1));
    ::unsetenv("QW_RCLONE");

    // {file} stays as it is for sync_command_text to replace at the save. The remote is quoted
    // when it needs it, as with the space in "my work".
    EXPECT_EQ(rclone_sync_command("drive:quenwick"), "rclone copy {file} drive:quenwick");
    EXPECT_EQ(rclone_sync_command("drive:my work"), "rclone copy {file} 'drive:my work'");
}

}  // namespace
}  // namespace qw
