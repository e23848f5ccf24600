/*
 * Performs desktop actions on a Shell and checks the programs they start and the App they leave
 * behind. The fixture puts a folder of its own first on PATH, where small shell scripts stand in
 * for zenity and xdg-open and log their arguments; the tests then read these logs. Requests are
 * set on shell.app, and perform_desktop_action takes them up, one dialog a call. An action can put
 * a new App in shell.app, so the lock and the right to show letters must pass to it. The last test
 * runs the real window loop to see that work is saved when no window can be made.
 */
#include "qw/desktop_actions.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "edit_fixture.hpp"
#include "qw/file_dialogs.hpp"
#include "qw/letters/letters.hpp"
#include "qw/letters/records.hpp"
#include "qw/start_up.hpp"
#include "qw/window_loop.hpp"

namespace fs = std::filesystem;

namespace qw {
namespace {

using namespace std::chrono_literals;

// The base fixture's SetUp comes first and its TearDown last, so its folders are there for as long
// as this class uses them.
class ActionsTest : public test::EditorTest {
  protected:
    void SetUp() override {
        test::EditorTest::SetUp();
        shell.headless_window = true;
        bin = root / "bin";
        fs::create_directories(bin);
        fs::create_directories(root / "run");
        const char* path = std::getenv("PATH");
        // Copied before PATH is set, since setenv may make the pointer from getenv invalid.
        old_path = path ? path : "";
        ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        // No session bus: the chooser falls back to zenity.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::unsetenv("QW_OPEN_EXPORTS");
    }
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        test::EditorTest::TearDown();
    }

    // A program on PATH that logs its arguments, one call a line, and exits with `status`.
    void fake_program(const std::string& name, int status) {
        const fs::path file = bin / name;
        // Calls are appended, so the log counts them over the whole test, even when the script is
        // replaced by one with another status. "$*" joins the arguments with spaces, which keeps a
        // call on one line as long as no argument holds a line break.
        test::write_file(file, "#!/bin/sh\necho \"$*\" >> '" + (root / (name + ".log")).string() +
                                   "'\nexit " + std::to_string(status) + "\n");
        fs::permissions(file, fs::perms::owner_all);
    }
    // A program that never ran has no log. The file then fails to open and the list is empty,
    // which is how tests show that nothing was started.
    std::vector<std::string> calls(const std::string& name) {
        std::vector<std::string> lines;
        std::ifstream in(root / (name + ".log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path bin;
    std::string old_path;
    Shell shell{test::make_app({test::body("")}), Painter(24.0f, true), TuiState(true)};
};

// Two requests wait at once. The first call shows the folder dialog and leaves the other request
// standing for the second call. Status 1 is zenity's cancel, and a cancelled dialog still uses up
// its request.
TEST_F(ActionsTest, OneDialogAKeyTheFolderFirst) {
    fake_program("zenity", 1);
    shell.app.file_dialogs = true;
    shell.app.choose_folder_requested = true;
    shell.app.bring_in_requested = true;
    perform_desktop_action(shell, DesktopAction::none());
    ASSERT_EQ(calls("zenity").size(), 1u);
    EXPECT_NE(calls("zenity")[0].find("--directory"), std::string::npos);
    EXPECT_NE(calls("zenity")[0].find("Where should your writing be kept?"), std::string::npos);
    EXPECT_TRUE(shell.app.bring_in_requested);
    perform_desktop_action(shell, DesktopAction::none());
    ASSERT_EQ(calls("zenity").size(), 2u);
    EXPECT_NE(calls("zenity")[1].find("Writing | *.docx *.fdx *.fountain *.spmd *.txt *.md"),
              std::string::npos);
    EXPECT_FALSE(shell.app.bring_in_requested);
}

// A cancel and a missing chooser must not be confused: the first exports nothing, the second goes
// on without asking.
TEST_F(ActionsTest, ACancelAtOnceIsACancelAndNoChooserExportsUnasked) {
    fake_program("zenity", 1);
    shell.app.save_request = std::array<std::string, 3>{root.string(), "Storm.pdf", "PDF"};
    shell.app.export_format = "pdf";
    perform_desktop_action(shell, DesktopAction::none());
    ASSERT_EQ(calls("zenity").size(), 1u);
    EXPECT_NE(calls("zenity")[0].find("--title=Save the PDF as"), std::string::npos);
    EXPECT_NE(calls("zenity")[0].find("--filename=" + (root / "Storm.pdf").string()),
              std::string::npos);
    EXPECT_EQ(shell.app.status, "Nothing exported");

    // Removing the script isn't enough, as /usr/bin may hold a real zenity; so PATH shrinks to the
    // test's own folder.
    fs::remove(bin / "zenity");
    ::setenv("PATH", bin.c_str(), 1);
    shell.app.status.reset();
    shell.app.save_request = std::array<std::string, 3>{root.string(), "Storm.pdf", "PDF"};
    shell.app.export_format = "pdf";
    perform_desktop_action(shell, DesktopAction::none());
    EXPECT_NE(shell.app.status, "Nothing exported");
    EXPECT_FALSE(shell.app.save_request);
}

TEST_F(ActionsTest, AnAnswerFromTheChooserIsTheChosenPath) {
    const fs::path chosen = root / "My Writing";
    // With no exit line the script ends with echo's status, 0, which means that a choice was made.
    // The path has a space in it, and the line break after it must not become part of the answer.
    test::write_file(bin / "zenity", "#!/bin/sh\necho '" + chosen.string() + "'\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    FileDialog dialog;
    dialog.kind = FileDialog::Kind::OpenFolder;
    const DialogAnswer answer = show_file_dialog(dialog);
    EXPECT_EQ(answer.path, chosen);
    EXPECT_FALSE(answer.unavailable);
    // A zenity that fails in another way is no chooser at all.
    fake_program("zenity", 5);
    // 0 is an answer and 1 a cancel; 5 is neither, so it counts as unavailable and the caller can
    // go on without a chooser.
    EXPECT_TRUE(show_file_dialog(dialog).unavailable);
}

// The screen's name follows "--place", and the path comes last when the App has a piece. The home
// screen has none and gets three arguments instead of four.
TEST_F(ActionsTest, RestartPassesTheScreenAndThePiece) {
    App home = App::home();
    EXPECT_EQ(restart_arguments(home),
              (std::vector<std::string>{"--updated", "--place", home.screen_name()}));
    App piece = test::make_app({test::body("x")});
    piece.path = writing / "Storm.qw";
    const std::vector<std::string> args = restart_arguments(piece);
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[3], (writing / "Storm.qw").string());
}

// Without own_path there is nothing to start, so the action leaves a message and the window stays
// open. Once the new copy can be started, quit_at is set, and the loop's next plan is to end.
TEST_F(ActionsTest, ACopyThatCantTellWhereItIsDoesNotRestart) {
    perform_desktop_action(shell, DesktopAction::restart());
    EXPECT_EQ(shell.app.status, "Couldn't restart Quenwick (this copy can't tell where it is)");
    EXPECT_FALSE(shell.quit_at);

    fake_program("quenwick-new", 0);
    shell.own_path = (bin / "quenwick-new").string();
    perform_desktop_action(shell, DesktopAction::restart());
    ASSERT_TRUE(shell.quit_at);
    EXPECT_EQ(plan_next_wake(shell, monotonic_now()).kind, WakePlan::Kind::EndLoop);
}

// The pids of this process's children that are zombies.
std::vector<int> zombie_children() {
    std::vector<int> out;
    const int self = static_cast<int>(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        // Entries that aren't processes, and processes that ended during the walk, give no line
        // and are passed over.
        if (!std::getline(in, stat)) continue;
        // The last bracket is looked for, because the name may hold brackets and spaces itself. In
        // "42 (xdg-open) Z 7" it is at 12, so the state is at 14 and the parent at 16.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        const char state = stat[close + 2];
        const int parent = std::atoi(stat.c_str() + close + 4);
        if (state == 'Z' && parent == self) out.push_back(std::atoi(stat.c_str()));
    }
    return out;
}

// "00" doesn't switch it off, so the value is compared as text and not as a number.
TEST_F(ActionsTest, OpeningAFolderRunsXdgOpenUnlessTheSwitchIsExactlyZero) {
    fake_program("xdg-open", 0);
    ::setenv("QW_OPEN_EXPORTS", "0", 1);
    open_exports_folder(root);
    ::setenv("QW_OPEN_EXPORTS", "00", 1);
    for (int i = 0; i < 20; ++i) open_exports_folder(root);
    // The calls don't wait for xdg-open, so the log is polled for up to two seconds (100 times 20
    // ms).
    for (int i = 0; i < 100 && calls("xdg-open").size() < 20; ++i)
        std::this_thread::sleep_for(20ms);
    // The call made under "0" would have brought the count to 21.
    EXPECT_EQ(calls("xdg-open").size(), 20u);
    EXPECT_EQ(calls("xdg-open")[0], root.string());
    std::vector<int> zombies = zombie_children();
    for (int i = 0; i < 100 && !zombies.empty(); ++i) {
        std::this_thread::sleep_for(20ms);
        zombies = zombie_children();
    }
    // A child that has ended stays a zombie until its parent collects it, so opening folders must
    // not leave one behind each time.
    EXPECT_TRUE(zombies.empty());
}

// The waiting request isn't dropped, so the dialog can still come after unlocking. The new App
// from home() must take over the lock, or going home would open it without an answer.
TEST_F(ActionsTest, ALockedAppShowsNoDialogAndItsReplacementStartsLocked) {
    fake_program("zenity", 1);
    shell.app.lock_state.stage = LockState::Stage::Locked;
    shell.app.choose_folder_requested = true;
    perform_desktop_action(shell, DesktopAction::none());
    EXPECT_TRUE(calls("zenity").empty());
    EXPECT_TRUE(shell.app.choose_folder_requested);

    perform_desktop_action(shell, DesktopAction::home());
    EXPECT_TRUE(shell.app.is_home);
    EXPECT_FALSE(shell.app.lock_state.is_open());
    EXPECT_EQ(shell.app.last_unlock_answer, 255);
}

// The window's App, and every App that takes its place, shows the letters that wait: here at
// closing, in place of the farewell; the letter's own App never shows letters of its own.
TEST_F(ActionsTest, TheWindowsAppShowsLettersAndEveryAppThatReplacesIt) {
    {
        // The letters seen are kept for the whole process, so an earlier test could have used this
        // one up. The inner block gives the lock back before the App needs the list.
        std::lock_guard lock(letters_seen_this_run().mutex);
        letters_seen_this_run().ids.clear();
    }
    fs::create_directories(data);
    test::write_file(data / "letters", "% version: 1.0.0\n% note: n1\nDear {name},\n\nHello.\n");
    EXPECT_FALSE(shell.app.may_show_letters);
    perform_desktop_action(shell, DesktopAction::home());
    ASSERT_TRUE(shell.app.may_show_letters);
    // Set on the App that home() has just put in place, not on the one it replaced.
    shell.app.set_running_version("1.29.1");

    // Closing is asked for, but the answer is a Writing screen that shows the letter;
    // letters_at_closing remembers that this happened on the way out.
    EXPECT_TRUE(shell.app.letters_or_screen(Screen::Closing{}).is<Screen::Writing>());
    ASSERT_TRUE(shell.app.letter_app);
    EXPECT_TRUE(shell.app.letters_at_closing);
    EXPECT_FALSE(shell.app.letter_app->may_show_letters);
}

// Escapes are decoded after the host is taken off, so %2F turns into a slash inside the path. A
// broken escape such as %zz stays as written, while %00 is refused because a path can't hold a
// zero byte. Another scheme or another host gives no path.
TEST_F(ActionsTest, AFileUriIsItsDecodedPath) {
    EXPECT_EQ(path_of_file_uri("file:///home/a/My%20Writing"), fs::path("/home/a/My Writing"));
    EXPECT_EQ(path_of_file_uri("file://localhost/a%2Fb"), fs::path("/a/b"));
    EXPECT_EQ(path_of_file_uri("file:///a%zz"), fs::path("/a%zz"));
    EXPECT_EQ(path_of_file_uri("file:///a%00b"), std::nullopt);
    EXPECT_EQ(path_of_file_uri("https://example.com/a"), std::nullopt);
    EXPECT_EQ(path_of_file_uri("file://elsewhere/a"), std::nullopt);
}

TEST_F(ActionsTest, AWindowThatCannotBeMadeEndsTheLoopAndTheWorkIsSaved) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(start_window_system());
    // Set back to false so that the loop really tries to make a window; the headless setting from
    // SetUp would keep the failure from being reached.
    shell.headless_window = false;
    fs::create_directories(writing);
    shell.app = first_app({false, std::nullopt, (writing / "Kept.qw").string()});
    // The words are in the App and must reach the file without a save being asked for, although
    // the loop ends before a window is shown.
    test::type_text(shell.app, "Kept words");
    fail_next_window_creation();
    run_window_loop(shell);
    ASSERT_TRUE(shell.window_error);
    EXPECT_NE(test::read_file(writing / "Kept.qw").find("Kept words"), std::string::npos);
    ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace qw
