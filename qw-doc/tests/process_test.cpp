/*
 * Runs real programs such as sh, cat and sleep to test how children are started, fed, captured,
 * limited and reaped. run_child waits and returns the collected result; spawn_child returns a pid
 * that the caller passes to wait_child or poll_child; start_child returns a pid that is reaped in
 * the background. Scripts get their file paths through arguments or the environment and write into
 * temporary folders, which a passing test removes. Some tests change process-wide state such as
 * the environment or standard input, so they must not run at the same time in one process.
 */
#include "qw/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

qw::ChildCommand sh(std::string script) {
    qw::ChildCommand c;
    c.argv = {"sh", "-c", std::move(script)};
    return c;
}

fs::path temp_dir() {
    // mkdtemp writes the final name over the six X's, so it needs a writable string.
    std::string tmpl = (fs::temp_directory_path() / "qw-process-XXXXXX").string();
    return fs::path(::mkdtemp(tmpl.data()));
}

TEST(RunChild, CapturesOutputAndExitStatus) {
    auto c = sh("printf 'out'; printf 'err' >&2; exit 3");
    // Standard output is captured without asking, as other tests here show; error output has to be
    // requested.
    c.err.how = qw::ChildOutput::Capture;
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "out");
    EXPECT_EQ(r->err, "err");
    EXPECT_TRUE(r->exited);
    EXPECT_EQ(r->exit_code, 3);
    EXPECT_FALSE(r->ok());
}

TEST(RunChild, ArgumentsAreNotInterpretedByAShell) {
    qw::ChildCommand c;
    // printf is started directly, so $HOME and the quote arrive as plain text. It reuses its
    // format for each remaining argument, which puts one bar after each.
    c.argv = {"printf", "%s|", "a b", "$HOME", "'; rm -rf x"};
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "a b|$HOME|'; rm -rf x|");
    EXPECT_TRUE(r->ok());
}

TEST(RunChild, MissingProgramIsAnErrorWithTheSystemText) {
    qw::ChildCommand c;
    c.argv = {"qw-no-such-program-anywhere"};
    auto r = qw::run_child(c);
    ASSERT_FALSE(r);
    // A program that can't be started is an error of run_child itself, not a result with an exit
    // code as a shell would give.
    EXPECT_EQ(r.error(), "No such file or directory");
}

TEST(RunChild, EnvironmentWorkingFolderAndStdin) {
    fs::path dir = temp_dir();
    ::setenv("QW_PROCESS_TEST_VAR", "inherited", 1);
    // No input is set, so cat must meet the end of its input at once for "end" to be printed.
    auto c =
        sh("printf '%s,%s,%s,' \"$QW_PROCESS_TEST_VAR\" \"$QW_ADDED\" \"$(pwd)\"; cat; echo end");
    // An entry replaces an inherited variable of the same name, and a value may itself contain an
    // equals sign.
    c.env = {{"QW_PROCESS_TEST_VAR", "replaced"}, {"QW_ADDED", "x=y"}};
    c.working_dir = dir;
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    // The temporary folder may be reached through a symbolic link, so the path is resolved before
    // it is compared with what pwd prints.
    EXPECT_EQ(r->out, "replaced,x=y," + fs::canonical(dir).string() + ",end\n");
    ::unsetenv("QW_PROCESS_TEST_VAR");
    fs::remove_all(dir);
}

TEST(RunChild, InheritedDescriptorsAreClosed) {
    int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    // Numbers 0 to 2 are the standard streams, which the child does have open, so the check would
    // mean nothing for them.
    ASSERT_GE(fd, 3);
    auto r = qw::run_child(
        sh("[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open || echo closed"));
    ::close(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "closed\n");
}

TEST(RunChild, TimeOutKillsTheChild) {
    // exec puts sleep in the shell's own process, so the kill reaches it and no grandchild keeps
    // the output pipe open.
    auto c = sh("echo started; exec sleep 30");
    c.timeout = 200ms;
    auto t0 = std::chrono::steady_clock::now();
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    // The bound lies well above the 200 ms limit, for slow machines, and well below the 30 s
    // sleep, so a kill that never came would show.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    EXPECT_TRUE(r->timed_out);
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(r->out, "started\n");
    EXPECT_EQ(r->term_signal, SIGKILL);
}

TEST(RunChild, CaptureLimitKillsAChildThatWritesPastIt) {
    // Endless output is cut at the limit, counted over both streams.
    auto c = sh("printf 'abc' >&2; exec yes 0123456789");
    c.err.how = qw::ChildOutput::Capture;
    c.capture_limit = 100000;
    // A backstop: if the limit did not work, the test would fail on timed_out instead of running
    // for ever.
    c.timeout = 20s;
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->cut);
    EXPECT_FALSE(r->timed_out);
    EXPECT_FALSE(r->ok());
    EXPECT_LE(r->out.size() + r->err.size(), 100000u);
    // Some bytes may be lost at the cut, but what came before it must be kept.
    EXPECT_GE(r->out.size() + r->err.size(), 90000u);
    EXPECT_EQ(r->term_signal, SIGKILL);

    // Output within the limit is untouched, up to exactly the limit.
    for (std::size_t limit : {5u, 6u}) {
        auto small = sh("printf 'hello'");
        small.capture_limit = limit;
        auto s = qw::run_child(small);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->cut);
        EXPECT_TRUE(s->ok());
        EXPECT_EQ(s->out, "hello");
    }
}

TEST(RunChild, StandardInputFromBytesOrADescriptor) {
    // More than a pipe holds, both ways at once: neither side may block on the other.
    std::string big(3 * 1024 * 1024, 'x');
    // Newlines at a stride of 977 break up the run of x, so a lost or misplaced chunk is more
    // likely to show.
    for (std::size_t i = 0; i < big.size(); i += 977) big[i] = '\n';
    auto c = sh("cat");
    c.in = qw::ChildInput::of_bytes(big);
    // If both sides blocked on full pipes, this would turn a hang into a failure.
    c.timeout = 60s;
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok());
    EXPECT_EQ(r->out, big);

    // A child that reads nothing ends the feeding quietly, without SIGPIPE.
    auto deaf = sh("exit 0");
    deaf.in = qw::ChildInput::of_bytes(big);
    auto d = qw::run_child(deaf);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->ok());

    auto empty = sh("cat; echo end");
    // Empty input must still be closed, or cat would wait for ever.
    empty.in = qw::ChildInput::of_bytes("");
    auto e = qw::run_child(empty);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->out, "end\n");

    fs::path dir = temp_dir();
    { std::ofstream(dir / "in") << "from a file"; }
    int fd = ::open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto f = sh("cat");
    // The descriptor stays the caller's, who closes it after the run.
    f.in = qw::ChildInput::of_descriptor(fd);
    auto fr = qw::run_child(f);
    ::close(fd);
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->out, "from a file");
    fs::remove_all(dir);
}

TEST(SpawnChild, FeedsGivenBytes) {
    fs::path dir = temp_dir();
    qw::ChildCommand c;
    // With sh -c, the first argument after the script becomes $0, which carries the path without
    // quoting it into the script.
    c.argv = {"sh", "-c", "cat > \"$0\"", (dir / "got").string()};
    // This is more than a Linux pipe holds by default, 65536 bytes, so the feeding has to go on
    // while the child reads.
    c.in = qw::ChildInput::of_bytes(std::string(200000, 'y'));
    auto pid = qw::spawn_child(c);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(qw::wait_child(*pid).ok());
    EXPECT_EQ(fs::file_size(dir / "got"), 200000u);
    fs::remove_all(dir);
}

TEST(RunChild, SignalEndingIsReported) {
    // $$ is the shell's own pid, so it ends itself by signal and there is no exit code to report.
    auto r = qw::run_child(sh("kill -TERM $$"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->exited);
    EXPECT_EQ(r->term_signal, SIGTERM);
}

TEST(RunChild, AppendsToAFileAndDiscards) {
    fs::path dir = temp_dir();
    fs::path log = dir / "log";
    // The second run shows that the log is appended to and not cut short. Both streams share one
    // file, and their lines must stay in the order written.
    for (int i = 0; i < 2; ++i) {
        auto c = sh("echo line" + std::to_string(i) + "; echo oops >&2");
        c.out = {qw::ChildOutput::AppendTo, log};
        c.err = {qw::ChildOutput::AppendTo, log};
        ASSERT_TRUE(qw::run_child(c));
    }
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "line0\noops\nline1\noops\n");

    // An unopenable log discards rather than failing the command.
    auto c = sh("echo x");
    c.out = {qw::ChildOutput::AppendTo, dir / "missing" / "log"};
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok());
    fs::remove_all(dir);
}

TEST(StartChild, RunsWithoutWaitingAndIsReaped) {
    fs::path dir = temp_dir();
    // The child goes on only once the caller has its pid back: a start that waited for the
    // child would find it given up, and "late" in the mark.
    auto c =
        sh("i=0; while [ ! -e \"$QW_GO\" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done; "
           "if [ -e \"$QW_GO\" ]; then echo done; else echo late; fi > \"$QW_TARGET\"");
    c.env = {{"QW_TARGET", (dir / "mark").string()}, {"QW_GO", (dir / "go").string()}};
    auto pid = qw::start_child(c);
    ASSERT_TRUE(pid);
    // Creating this file releases the child, which otherwise gives up after 3000 naps of 0.01 s,
    // about 30 s.
    std::ofstream(dir / "go") << "";
    const auto written = [&] {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(dir / "mark", ec);
        // The shell creates the mark before echo writes to it, so an empty file doesn't count yet.
        // The error code form of file_size keeps a missing file from throwing.
        return !ec && size > 0;
    };
    for (int i = 0; i < 3000 && !written(); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream mark(dir / "mark");
    std::string said;
    std::getline(mark, said);
    EXPECT_EQ(said, "done");
    // Reaped by the background waiter: the pid is no child of ours any more.
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; ++i) {
        // With WNOHANG, waitpid answers 0 while the child runs and fails with ECHILD once someone
        // else has collected it.
        reaped = ::waitpid(*pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
        if (!reaped) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(reaped);
    fs::remove_all(dir);
}

TEST(SpawnChild, WaitChildGivesTheStatus) {
    auto pid = qw::spawn_child(sh("exit 7"));
    ASSERT_TRUE(pid);
    auto r = qw::wait_child(*pid);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 7);
}

TEST(SpawnChild, PollChildAnswersAtOnceUntilTheChildEndsAndReapsIt) {
    // The child waits for its input to close, so it runs exactly as long as the test says.
    int p[2];
    // O_CLOEXEC keeps the write end out of the child; if cat held it, its input would never end.
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    qw::ChildCommand c = sh("cat >/dev/null; exit 3");
    c.in = qw::ChildInput::of_descriptor(p[0]);
    auto pid = qw::spawn_child(c);
    ::close(p[0]);
    ASSERT_TRUE(pid);
    for (int i = 0; i < 3; ++i) {
        // There are two layers: the outer one is an error if the pid can't be polled, the inner
        // one is empty while the child runs.
        auto running = qw::poll_child(*pid);
        ASSERT_TRUE(running);
        EXPECT_FALSE(running->has_value());
    }
    ::close(p[1]);
    std::optional<qw::ChildResult> ended;
    for (int i = 0; i < 5000 && !ended; ++i) {
        auto polled = qw::poll_child(*pid);
        ASSERT_TRUE(polled);
        ended = *polled;
        if (!ended) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exited);
    EXPECT_EQ(ended->exit_code, 3);
    // Reaped: the pid is nobody's child any more.
    auto again = qw::poll_child(*pid);
    // The status can be collected once, so a second poll has to be an error and not an empty
    // answer.
    EXPECT_FALSE(again);
}

// Waits up to ten seconds for a child of ours to end, reaping it; its status, or none.
std::optional<int> reaped_within_seconds(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        // An error from waitpid is treated like a child still running and tried again until the
        // time is up.
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(ChildLife, AChildDiesWithTheProgramThatStartedIt) {
    // Orphans come to this process, so the grandchild's end can be seen here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const bool start_in_background : {false, true}) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        // The forked copy plays the program: it starts the sleeper, sends back its pid through the
        // pipe and waits to be killed.
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            ::close(report[0]);
            qw::ChildCommand sleeper;
            sleeper.argv = {"sleep", "60"};
            const std::expected<pid_t, std::string> pid =
                start_in_background ? qw::start_child(sleeper) : qw::spawn_child(sleeper);
            const pid_t got = pid ? *pid : -1;
            (void)!::write(report[1], &got, sizeof got);
            // The copy must never leave this block, or it would carry on with the tests as a
            // second test run.
            for (;;) ::pause();
        }
        ::close(report[1]);
        pid_t sleeper = -1;
        ASSERT_EQ(::read(report[0], &sleeper, sizeof sleeper),
                  static_cast<ssize_t>(sizeof sleeper));
        ::close(report[0]);
        // A failed start is reported as -1 and caught here, before the pid is passed to kill,
        // where -1 would mean every process it may signal.
        ASSERT_GT(sleeper, 0);
        ::kill(program, SIGKILL);
        ASSERT_TRUE(reaped_within_seconds(program));
        const std::optional<int> status = reaped_within_seconds(sleeper);
        // Ends a survivor before the assertion below leaves the test.
        if (!status) ::kill(sleeper, SIGKILL);
        ASSERT_TRUE(status) << "the child outlived its program";
        EXPECT_TRUE(WIFSIGNALED(*status));
        // The sleep would last 60 s, longer than the ten-second wait, so its end must come from
        // the kill.
        EXPECT_EQ(WTERMSIG(*status), SIGKILL);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ChildLife, AChildStartedFromAShortLivedThreadRunsToItsEnd) {
    fs::path dir = temp_dir();
    auto c = sh("sleep 0.3; echo done > \"$QW_TARGET\"");
    c.env = {{"QW_TARGET", (dir / "mark").string()}};
    // On Linux a parent-death signal fires when the thread that made the child ends, not the whole
    // process. The thread is gone long before the 0.3 s sleep is over, so a child tied to it would
    // never write the mark.
    std::thread([&] { ASSERT_TRUE(qw::start_child(c)); }).join();
    for (int i = 0; i < 1000 && !fs::exists(dir / "mark"); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(dir / "mark"));
    fs::remove_all(dir);
}

TEST(ChildLife, EndChildrenWaitsForTheFinishingAndKillsTheRest) {
    fs::path dir = temp_dir();
    qw::ChildCommand plain;
    plain.argv = {"sleep", "60"};
    auto plain_pid = qw::spawn_child(plain);
    ASSERT_TRUE(plain_pid);
    // The same command with another life, so any difference in outcome comes from that field.
    qw::ChildCommand lasting = plain;
    lasting.life = qw::ChildLife::OutlivesProgram;
    auto lasting_pid = qw::spawn_child(lasting);
    ASSERT_TRUE(lasting_pid);
    auto finishing = sh("sleep 0.3; echo done > \"$QW_TARGET\"");
    finishing.env = {{"QW_TARGET", (dir / "mark").string()}};
    finishing.life = qw::ChildLife::FinishesBeforeQuit;
    ASSERT_TRUE(qw::start_child(finishing));

    // 20 s is the most it may wait; the finishing child needs about 0.3 s.
    qw::end_children(20s);
    EXPECT_TRUE(fs::exists(dir / "mark"));
    // The killed child is still there for its caller to collect, so wait_child works after
    // end_children.
    const qw::ChildResult killed = qw::wait_child(*plain_pid);
    EXPECT_EQ(killed.term_signal, SIGKILL);
    auto still = qw::poll_child(*lasting_pid);
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->has_value());
    ::kill(*lasting_pid, SIGKILL);
    (void)qw::wait_child(*lasting_pid);
    fs::remove_all(dir);
}

TEST(RunChild, AFileSizeLimitEndsAChildThatWritesPastIt) {
    fs::path dir = temp_dir();
    // Writing exactly 100 bytes is within the limit; the 101st byte ends the child.
    for (const auto& [bytes, ends] : {std::pair{100, false}, std::pair{101, true}}) {
        auto c = sh("head -c " + std::to_string(bytes) + " /dev/zero > \"$QW_TARGET\"");
        c.env = {{"QW_TARGET", (dir / "out").string()}};
        c.file_size_limit = 100;
        auto r = qw::run_child(c);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ok(), !ends) << bytes;
        // The size is 100 in both cases, because the bytes up to the limit are written before the
        // child is stopped.
        EXPECT_EQ(fs::file_size(dir / "out"), 100u) << bytes;
    }
    fs::remove_all(dir);
}

TEST(RunChild, StartFailuresAreReportedAndTheStreamsStayPut) {
    // A working folder that isn't there fails the start with the system's text.
    qw::ChildCommand c = sh("exit 0");
    c.working_dir = "/qw-no-such-folder-anywhere";
    auto r = qw::run_child(c);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory");

    // A program found on the search path though an earlier folder holds a same-named folder.
    fs::path dir = temp_dir();
    // A folder named printf comes first on the path; the search must pass over it and reach the
    // real program.
    fs::create_directories(dir / "first" / "printf");
    const char* path = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = path ? path : "";
    ::setenv("PATH", ((dir / "first").string() + ":" + saved).c_str(), 1);
    qw::ChildCommand p;
    p.argv = {"printf", "found"};
    auto found = qw::run_child(p);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->out, "found");
    fs::remove_all(dir);

    // With the program's own standard input closed, the pipes still land where they belong.
    const int kept_in = ::dup(0);
    ::close(0);
    // With descriptor 0 free, a new pipe end may itself be given number 0, the place where the
    // child's input belongs, so moving the ends in a careless order would lose one.
    qw::ChildCommand fed = sh("cat; echo end >&2");
    fed.in = qw::ChildInput::of_bytes("given");
    fed.err.how = qw::ChildOutput::Capture;
    // The result is not checked until standard input has been put back, so a failure can't leave
    // it closed for later tests.
    auto got = qw::run_child(fed);
    ::dup2(kept_in, 0);
    ::close(kept_in);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->out, "given");
    EXPECT_EQ(got->err, "end\n");
}

}  // namespace
