/*
 * Checks how the program registers itself with the desktop: a desktop entry, an icon and a MIME
 * package written under a data home, then three tools run over them. The fixture puts logging
 * scripts ahead of the real tools on PATH, so a test starts the code, then compares the files on
 * disk and the logged calls with what it expects. Environment variables are shared by the whole
 * process, so the fixture saves them before a test and restores them afterwards. A small decoder
 * reads the Exec line back as a desktop would, which checks the escaping independently of the
 * expected strings.
 */
#include "qw/desktop_integration.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "qw/background_threads.hpp"
#include "qw/process.hpp"
#include "qw/text_format.hpp"
#include "test_home.hpp"
#include "window_icon.hpp"

namespace qw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// These paths are relative to the data home. Taken in this order they are also sorted, so a list
// of the three compares directly with what files_under returns.
const char* const entry_name = "applications/quen-wick.desktop";
const char* const icon_name = "icons/hicolor/256x256/apps/quen-wick.png";
const char* const package_name = "mime/packages/quen-wick.xml";

// The variables these tests change, put back afterwards so the other tests see the machine's.
const char* const touched_variables[] = {
    "PATH",           "APPIMAGE", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP",
    "DESKTOP_SESSION"};

// A temporary home whose desktop tools are fakes that log each call, one line a call: the
// program's name and its arguments, separated by tabs.
class DesktopIntegration : public test::TestHome {
  protected:
    void SetUp() override {
        for (const char* name : touched_variables) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from an empty one, so that TearDown
            // removes it instead of leaving it set to nothing.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        test::TestHome::SetUp();
        share = root / "share";
        log = root / "commands.log";
        const fs::path bin = root / "bin";
        for (const char* tool : {"update-mime-database", "update-desktop-database", "xdg-mime"}) {
            // The braces gather all the printf output into one append, so one call makes one line:
            // `xdg-mime default x` logs the three words with a tab between them. The log's path
            // stands in single quotes inside the script, so it must not hold a single quote
            // itself.
            test::write_file(bin / tool, "#!/bin/sh\n{ printf '%s' " + std::string(tool) +
                                             "; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; "
                                             "printf '\\n'; } >> '" +
                                             log.string() + "'\n");
            // The search along PATH needs an executable file, and a freshly written script is not
            // one.
            fs::permissions(bin / tool, fs::perms::owner_all);
        }
        // Index 0 is PATH because it comes first in touched_variables; keep it there. The fakes'
        // folder goes in front of this value, and the test of the real tools puts the value back
        // by itself.
        real_path = saved[0].second.value_or("/usr/bin:/bin");
        ::setenv("PATH", (bin.string() + ":" + real_path).c_str(), 1);
        ::setenv("XDG_DATA_HOME", share.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "xdg-config").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::unsetenv("DESKTOP_SESSION");
        ::unsetenv("APPIMAGE");
        // This has to be a file that exists, since integrate_with_desktop does nothing when
        // APPIMAGE names a missing file or a folder.
        appimage = root / "apps" / "Quenwick.AppImage";
        test::write_file(appimage, "an AppImage");
    }
    void TearDown() override {
        // Clears the hook first: a test's hook may capture that test's locals by reference and
        // must not be called once they are gone.
        refuse_thread_starts_for_tests({});
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        test::TestHome::TearDown();
    }

    // A missing log reads as no commands, which the tests rely on after removing it. The lines are
    // copied because the views point into a local string.
    std::vector<std::string> commands() const {
        std::vector<std::string> lines;
        const std::string text = test::read_file(log);
        for (std::string_view line : split_lines(text)) lines.emplace_back(line);
        return lines;
    }
    // The data home is a parameter because one test ends up in the home's .local/share and not in
    // `share`. Comparing whole vectors checks the order of the calls as well as their arguments.
    std::vector<std::string> three_commands(const fs::path& data_home) const {
        return {"update-mime-database\t" + (data_home / "mime").string(),
                "update-desktop-database\t" + (data_home / "applications").string(),
                "xdg-mime\tdefault\tquen-wick.desktop\tapplication/x-quenwick"};
    }

    // Every file under the folder, by its path inside it.
    static std::vector<std::string> files_under(const fs::path& folder) {
        std::vector<std::string> files;
        std::error_code ec;
        // With the error code, a folder that does not exist gives an empty list where the plain
        // constructor would throw. Tests use that to show that nothing was written.
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            // Folders are left out, so an empty folder left behind does not count as something
            // written.
            if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
        }
        // Directory iteration has no fixed order, so the list is sorted before it is compared.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Dates the three files back, so that a write shows as a new modification time.
    void date_back(const fs::path& data_home) const {
        // Setting the time throws for a missing file, so call this only once all three have been
        // written.
        for (const char* name : {entry_name, icon_name, package_name})
            fs::last_write_time(data_home / name, long_ago);
    }
    bool written_again(const fs::path& file) const { return fs::last_write_time(file) != long_ago; }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::string real_path;
    fs::path share, log, appimage;
    // Fixed once per test, so date_back and written_again compare the very same instant. A
    // thousand hours, about 41 days, keeps it well apart from the time of any new write.
    const fs::file_time_type long_ago = fs::file_time_type::clock::now() - 1000h;
};

// The entry as the desktop reads it, with the Exec line given.
std::string entry_for(std::string_view exec) {
    std::string entry = R"([Desktop Entry]
Name=Quenwick
Comment=A quiet word processor for stories and scripts
@
Icon=quen-wick
MimeType=application/x-quenwick;application/vnd.openxmlformats-officedocument.wordprocessingml.document;text/plain;text/markdown;
Terminal=false
Type=Application
Categories=Office;WordProcessor;
)";
    // The placeholder is found before the replacement goes in, so an Exec line that itself
    // contains '@' does no harm.
    entry.replace(entry.find('@'), 1, exec);
    return entry;
}

// The line starting with `key` in the entry, without its end.
std::string line_of(const std::string& entry, std::string_view key) {
    for (std::string_view line : split_lines(entry))
        if (line.starts_with(key)) return std::string(line);
    // An empty answer lacks "Exec=", so path_from_exec turns a missing line into nullopt.
    return {};
}

// The desktop's reading of an Exec line: the key file's escapes first, then the quoted
// argument's and the doubled percent signs. None when the line is not one quoted path and " %f".
std::optional<std::string> path_from_exec(std::string_view line) {
    if (!line.starts_with("Exec=")) return std::nullopt;
    line.remove_prefix(5);
    std::string value;
    // First pass, the key file's escapes. For the path /a/$HOME the file holds two backslashes
    // before the dollar; this pass leaves one, and the second pass then drops that one and keeps
    // the dollar.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            value += line[i];
            continue;
        }
        // Steps onto the escaped character; a backslash with nothing after it makes the line
        // invalid.
        if (++i == line.size()) return std::nullopt;
        switch (line[i]) {
            case '\\':
                value += '\\';
                break;
            case 's':
                value += ' ';
                break;
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            default:
                // A single backslash before a dollar or a quote ends up here, so an entry that
                // forgot to double its backslashes is caught.
                return std::nullopt;
        }
    }
    // Five characters are the opening quote and the four of the ending. A shorter value could let
    // one quote serve as both.
    if (value.size() < 5 || value.front() != '"' || !value.ends_with("\" %f")) return std::nullopt;
    // Drops one character in front and four behind: "/a" %f, with its quotes, has 7 characters,
    // which leaves the 2 of /a.
    const std::string_view quoted = std::string_view(value).substr(1, value.size() - 5);
    std::string path;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '\\') {
            // Inside the quotes a backslash may stand only before one of these four characters;
            // before another, or at the end, the line is refused.
            if (++i == quoted.size() ||
                std::string_view("\"`$\\").find(quoted[i]) == std::string_view::npos)
                return std::nullopt;
            path += quoted[i];
        } else if (c == '%') {
            // A lone percent sign would start a field code such as %f, so only a doubled one is
            // taken: /100%%/%%f reads as /100%/%f.
            if (++i == quoted.size() || quoted[i] != '%') return std::nullopt;
            path += '%';
        } else if (c == '"' || c == '`' || c == '$') {
            return std::nullopt;  // would end the quotes or reach the shell unescaped
        } else {
            path += c;
        }
    }
    return path;
}

// Runs a real tool with its error output captured for the failure messages. If run_child reports
// an error, its text is dropped and the caller gets a default ChildResult.
ChildResult run_tool(std::vector<std::string> argv) {
    ChildCommand command;
    command.argv = std::move(argv);
    command.err = ChildStream{ChildOutput::Capture};
    command.timeout = 30s;
    std::expected<ChildResult, std::string> result = run_child(command);
    return result ? *result : ChildResult{};
}

TEST_F(DesktopIntegration, TheDataHomeIsAnAbsoluteXdgDataHomeElseHomesLocalShare) {
    // Here nullopt means unset, which is a different case from an empty string.
    struct Case {
        std::optional<std::string> xdg, home;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {"/srv/share", "/home/ann", fs::path("/srv/share")},
        {"/srv/share", std::nullopt, fs::path("/srv/share")},
        {"share", "/home/ann", fs::path("/home/ann/.local/share")},
        {"", "/home/ann", fs::path("/home/ann/.local/share")},
        {std::nullopt, "/home/ann", fs::path("/home/ann/.local/share")},
        {"share", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        // An empty home names no folder at all.
        {std::nullopt, "", std::nullopt},
    };
    // Each round sets or unsets both variables, so no case inherits a value from the one before.
    for (const Case& c : cases) {
        if (c.xdg)
            ::setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        if (c.home)
            ::setenv("HOME", c.home->c_str(), 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(desktop_data_home(), c.expected)
            << c.xdg.value_or("(unset)") << ", " << c.home.value_or("(unset)");
    }
}

TEST(DesktopEntry, IsNineLinesWithTheAppImageQuotedForTheDesktop) {
    EXPECT_EQ(desktop_entry("/opt/Quenwick.AppImage"),
              entry_for("Exec=\"/opt/Quenwick.AppImage\" %f"));
    struct Case {
        const char* path;
        const char* exec;
    };
    const std::vector<Case> cases = {
        // Spaces stand as they are inside the quotes.
        {"/home/ann/My Apps/Quenwick.AppImage", "Exec=\"/home/ann/My Apps/Quenwick.AppImage\" %f"},
        // A backslash before each of the four, doubled again for the key file.
        {"/a/\"q\"", "Exec=\"/a/\\\\\"q\\\\\"\" %f"},
        {"/a/$HOME", "Exec=\"/a/\\\\$HOME\" %f"},
        {"/a/`id`", "Exec=\"/a/\\\\`id\\\\`\" %f"},
        {"/a\\b", "Exec=\"/a\\\\\\\\b\" %f"},
        {"/100%/%f", "Exec=\"/100%%/%%f\" %f"},
        {"/Écrits/Quenwick.AppImage", "Exec=\"/Écrits/Quenwick.AppImage\" %f"},
    };
    // Each path is checked twice, against the literal line and by decoding that line back to the
    // path. The single backslash in /a\b becomes two for the quotes and four for the key file, and
    // the decoder has to come back to one.
    for (const Case& c : cases) {
        const std::optional<std::string> entry = desktop_entry(c.path);
        ASSERT_TRUE(entry) << c.path;
        EXPECT_EQ(line_of(*entry, "Exec="), c.exec) << c.path;
        EXPECT_EQ(path_from_exec(line_of(*entry, "Exec=")), c.path);
    }
    // No line of a key file can hold a control character.
    for (const char* path : {"/a\nb", "/a\tb", "/a\rb", "/a\x7f", "/a\x1b[0m"})
        EXPECT_EQ(desktop_entry(path), std::nullopt) << path;
}

TEST_F(DesktopIntegration, WritesAFileOnlyWhenItsBytesDiffer) {
    // Fixes the mask so that the permissions expected below do not depend on who runs the tests:
    // 0777 without 022 is 0755.
    const mode_t old_mask = ::umask(022);
    const fs::path file = root / "a" / "b" / "c" / "file";
    EXPECT_TRUE(write_if_changed(file, "first"));
    EXPECT_EQ(test::read_file(file), "first");
    EXPECT_EQ(fs::status(root / "a" / "b").permissions(), static_cast<fs::perms>(0755));

    fs::last_write_time(file, long_ago);
    // False with an untouched modification time shows that the file was left alone, not rewritten
    // with the same bytes.
    EXPECT_FALSE(write_if_changed(file, "first"));
    EXPECT_FALSE(written_again(file));
    // A longer old file is cut to the new bytes; a shorter one grows.
    EXPECT_TRUE(write_if_changed(file, "1st"));
    EXPECT_EQ(test::read_file(file), "1st");
    EXPECT_TRUE(write_if_changed(file, "first again"));
    EXPECT_EQ(test::read_file(file), "first again");
    // A missing file differs from an empty one, so writing no bytes still creates it and counts as
    // a change; the same call again does not.
    EXPECT_TRUE(write_if_changed(root / "empty", ""));
    EXPECT_TRUE(fs::is_regular_file(root / "empty"));
    EXPECT_FALSE(write_if_changed(root / "empty", ""));

    // Failures are answers, never throws.
    test::write_file(root / "plain", "x");
    // False thus stands for a failure as well as for unchanged bytes; a caller cannot tell the two
    // apart.
    EXPECT_FALSE(write_if_changed(root / "plain" / "inside", "bytes"));  // a file for a folder
    fs::create_directories(root / "folder");
    EXPECT_FALSE(write_if_changed(root / "folder", "bytes"));  // a folder for the file
    EXPECT_FALSE(write_if_changed("no-folder", "bytes"));      // no parent to make
    EXPECT_FALSE(fs::exists("no-folder"));
    ::umask(old_mask);
}

TEST_F(DesktopIntegration, AFirstStartWritesTheThreeFilesAndRunsTheToolsInOrder) {
    write_desktop_files(share, appimage);
    EXPECT_EQ(files_under(share), (std::vector<std::string>{entry_name, icon_name, package_name}));
    EXPECT_EQ(test::read_file(share / entry_name),
              entry_for("Exec=\"" + appimage.string() + "\" %f"));
    // The icon is the picture's bytes as stored, not a new encoding of it.
    EXPECT_EQ(test::read_file(share / icon_name), test::read_file(QW_ICON_PATH));
    EXPECT_EQ(test::read_file(share / package_name), mime_package());
    EXPECT_EQ(commands(), three_commands(share));
}

TEST_F(DesktopIntegration, LaterStartsRewriteOnlyWhatChanged) {
    write_desktop_files(share, appimage);
    // Without the old log, commands() shows only what the next start runs.
    fs::remove(log);
    date_back(share);

    // The same AppImage again: nothing written, no tool run.
    write_desktop_files(share, appimage);
    for (const char* name : {entry_name, icon_name, package_name})
        EXPECT_FALSE(written_again(share / name)) << name;
    EXPECT_TRUE(commands().empty());

    // Only the icon gone: it comes back and the desktop reads everything again.
    fs::remove(share / icon_name);
    // One file written is enough for all three tools to run. The other two still carry the date
    // set above, which shows they were skipped.
    write_desktop_files(share, appimage);
    EXPECT_EQ(test::read_file(share / icon_name), window_icon_png());
    EXPECT_FALSE(written_again(share / entry_name));
    EXPECT_FALSE(written_again(share / package_name));
    EXPECT_EQ(commands(), three_commands(share));

    // A moved AppImage changes the entry alone.
    fs::remove(log);
    // The icon has just been written anew, so the files are dated back again before the next
    // round.
    date_back(share);
    // No file exists at this path; write_desktop_files only records where it is told the AppImage
    // lies.
    const fs::path moved = root / "elsewhere" / "Quenwick.AppImage";
    write_desktop_files(share, moved);
    EXPECT_EQ(line_of(test::read_file(share / entry_name), "Exec="),
              "Exec=\"" + moved.string() + "\" %f");
    EXPECT_FALSE(written_again(share / icon_name));
    EXPECT_FALSE(written_again(share / package_name));
    EXPECT_EQ(commands(), three_commands(share));
}

TEST_F(DesktopIntegration, APathThatNoKeyFileCanHoldIntegratesNothing) {
    // Put into the entry unescaped, this newline would begin a second Exec line. Since no entry
    // can be made, the icon, the package and the tools are left out too.
    write_desktop_files(share, root / "apps\nExec=rm" / "Quenwick.AppImage");
    EXPECT_TRUE(files_under(share).empty());
    EXPECT_TRUE(commands().empty());
}

TEST_F(DesktopIntegration, FolderFailuresAreSilentAndTheToolsStillRunForWhatWasWritten) {
    // "icons" is a file, so the icon cannot be written; the entry and the package still are.
    test::write_file(share / "icons", "in the way");
    write_desktop_files(share, appimage);
    EXPECT_TRUE(fs::is_regular_file(share / entry_name));
    EXPECT_TRUE(fs::is_regular_file(share / package_name));
    EXPECT_EQ(commands(), three_commands(share));
    // Missing tools are no fault either.
    ::setenv("PATH", (root / "nothing").c_str(), 1);
    // The call itself is the check: it has to return without throwing when PATH holds no such
    // program.
    run_quietly("update-mime-database", {(share / "mime").string()});
}

TEST_F(DesktopIntegration, StartsAThreadOnlyInAnAppImageRunWithADataHome) {
    std::mutex mutex;
    std::vector<std::string> starts;
    // The hook is told the name of each thread about to start. Returning false lets it start, so
    // this one only records.
    refuse_thread_starts_for_tests([&](std::string_view what) {
        std::lock_guard lock(mutex);
        starts.emplace_back(what);
        return false;
    });
    // Takes the recorded names and empties the list, so each call reports the starts since the
    // last one.
    const auto started = [&] {
        std::lock_guard lock(mutex);
        std::vector<std::string> seen;
        seen.swap(starts);
        return seen;
    };

    struct Quiet {
        const char* why;
        std::optional<std::string> appimage;
        bool home;
    };
    const std::vector<Quiet> quiet = {
        {"no APPIMAGE", std::nullopt, true},
        {"APPIMAGE names no file", (root / "apps" / "Gone.AppImage").string(), true},
        {"APPIMAGE names a folder", (root / "apps").string(), true},
        {"no data home", appimage.string(), false},
    };
    for (const Quiet& q : quiet) {
        if (q.appimage)
            ::setenv("APPIMAGE", q.appimage->c_str(), 1);
        else
            ::unsetenv("APPIMAGE");
        // Without HOME, XDG_DATA_HOME must also be made relative, or it would still provide a data
        // home.
        if (q.home) {
            ::setenv("HOME", home.c_str(), 1);
        } else {
            ::unsetenv("HOME");
            ::setenv("XDG_DATA_HOME", "share", 1);
        }
        integrate_with_desktop();
        EXPECT_TRUE(started().empty()) << q.why;
        EXPECT_TRUE(files_under(root / "share").empty()) << q.why;
        EXPECT_TRUE(files_under(home).empty()) << q.why;
        ::setenv("XDG_DATA_HOME", share.c_str(), 1);
    }

    // A relative XDG_DATA_HOME gives way to the home's folder.
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", "share", 1);
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    integrate_with_desktop();
    EXPECT_EQ(started(), std::vector<std::string>{"desktop"});
    // The thread's last act is the third tool; wait for its whole line, not for a time.
    const fs::path local = home / ".local" / "share";
    const auto until = std::chrono::steady_clock::now() + 30s;
    // The quiet cases ran no tool, so the log cannot hold this line beforehand. The time limit
    // turns a thread that never finishes into failed comparisons below, not an endless wait.
    while (!test::read_file(log).ends_with("application/x-quenwick\n") &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(commands(), three_commands(local));
    EXPECT_EQ(files_under(local), (std::vector<std::string>{entry_name, icon_name, package_name}));
    EXPECT_TRUE(files_under(root / "share").empty());
}

TEST_F(DesktopIntegration, AThreadThatCannotStartIsAFault) {
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    // The statement runs in a child process, so neither its hook nor its death reaches this one.
    // The text is matched against what the child writes to its error output.
    EXPECT_DEATH(
        {
            refuse_thread_starts_for_tests([](std::string_view what) { return what == "desktop"; });
            integrate_with_desktop();
        },
        "failed to spawn thread");
}

// The desktop's own tools accept what was written and answer with it.
TEST_F(DesktopIntegration, TheRealToolsTakeTheFiles) {
    ::setenv("PATH", real_path.c_str(), 1);
    // Holds all four characters that need a backslash, along with spaces and a percent sign, so
    // every kind of escaping meets the real tools at once.
    const fs::path odd = root / "My \"odd\" $apps `x` \\ 100%" / "Quenwick.AppImage";
    write_desktop_files(share, odd);

    const std::string globs = test::read_file(share / "mime" / "globs2");
    // The search begins at the colon after the weight, so the weight may be anything. The real
    // update-mime-database makes globs2, so finding the line also shows that it ran.
    EXPECT_NE(globs.find(":application/x-quenwick:*.qw\n"), std::string::npos) << globs;
    const ChildResult xml = run_tool({"xmllint", "--noout", (share / package_name).string()});
    EXPECT_TRUE(xml.ok()) << xml.err;
    const ChildResult valid = run_tool({"desktop-file-validate", (share / entry_name).string()});
    // The output must be empty too, so a remark that leaves the exit code at zero still fails the
    // test.
    EXPECT_TRUE(valid.ok() && valid.out.empty()) << valid.out << valid.err;
    EXPECT_EQ(path_from_exec(line_of(test::read_file(share / entry_name), "Exec=")), odd.string());
    // The default is kept under XDG_CONFIG_HOME, which SetUp points into the temporary root, so
    // the machine's own choice is neither read nor changed.
    const ChildResult query = run_tool({"xdg-mime", "query", "default", "application/x-quenwick"});
    EXPECT_EQ(query.out, "quen-wick.desktop\n") << query.err;
}

}  // namespace
}  // namespace qw
