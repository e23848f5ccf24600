#include "qw/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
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
    std::string tmpl = (fs::temp_directory_path() / "qw-process-XXXXXX").string();
    return fs::path(::mkdtemp(tmpl.data()));
}

TEST(RunChild, CapturesOutputAndExitStatus) {
    auto c = sh("printf 'out'; printf 'err' >&2; exit 3");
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
    EXPECT_EQ(r.error(), "No such file or directory");
}

TEST(RunChild, EnvironmentWorkingFolderAndStdin) {
    fs::path dir = temp_dir();
    ::setenv("QW_PROCESS_TEST_VAR", "inherited", 1);
    auto c =
        sh("printf '%s,%s,%s,' \"$QW_PROCESS_TEST_VAR\" \"$QW_ADDED\" \"$(pwd)\"; cat; echo end");
    c.env = {{"QW_PROCESS_TEST_VAR", "replaced"}, {"QW_ADDED", "x=y"}};
    c.working_dir = dir;
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "replaced,x=y," + fs::canonical(dir).string() + ",end\n");
    ::unsetenv("QW_PROCESS_TEST_VAR");
    fs::remove_all(dir);
}

TEST(RunChild, InheritedDescriptorsAreClosed) {
    int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 3);
    auto r = qw::run_child(
        sh("[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open || echo closed"));
    ::close(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "closed\n");
}

TEST(RunChild, TimeOutKillsTheChild) {
    auto c = sh("echo started; exec sleep 30");
    c.timeout = 200ms;
    auto t0 = std::chrono::steady_clock::now();
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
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
    c.timeout = 20s;
    auto r = qw::run_child(c);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->cut);
    EXPECT_FALSE(r->timed_out);
    EXPECT_FALSE(r->ok());
    EXPECT_LE(r->out.size() + r->err.size(), 100000u);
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
    for (std::size_t i = 0; i < big.size(); i += 977) big[i] = '\n';
    auto c = sh("cat");
    c.in = qw::ChildInput::of_bytes(big);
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
    empty.in = qw::ChildInput::of_bytes("");
    auto e = qw::run_child(empty);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->out, "end\n");

    fs::path dir = temp_dir();
    { std::ofstream(dir / "in") << "from a file"; }
    int fd = ::open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto f = sh("cat");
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
    c.argv = {"sh", "-c", "cat > \"$0\"", (dir / "got").string()};
    c.in = qw::ChildInput::of_bytes(std::string(200000, 'y'));
    auto pid = qw::spawn_child(c);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(qw::wait_child(*pid).ok());
    EXPECT_EQ(fs::file_size(dir / "got"), 200000u);
    fs::remove_all(dir);
}

TEST(RunChild, SignalEndingIsReported) {
    auto r = qw::run_child(sh("kill -TERM $$"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->exited);
    EXPECT_EQ(r->term_signal, SIGTERM);
}

TEST(RunChild, AppendsToAFileAndDiscards) {
    fs::path dir = temp_dir();
    fs::path log = dir / "log";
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
    auto c = sh("sleep 0.2; echo done > \"$QW_TARGET\"");
    c.env = {{"QW_TARGET", (dir / "mark").string()}};
    auto t0 = std::chrono::steady_clock::now();
    auto pid = qw::start_child(c);
    ASSERT_TRUE(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 150ms);
    for (int i = 0; i < 500 && !fs::exists(dir / "mark"); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(dir / "mark"));
    // Reaped by the background waiter: the pid is no child of ours any more.
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; ++i) {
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
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    qw::ChildCommand c = sh("cat >/dev/null; exit 3");
    c.in = qw::ChildInput::of_descriptor(p[0]);
    auto pid = qw::spawn_child(c);
    ::close(p[0]);
    ASSERT_TRUE(pid);
    for (int i = 0; i < 3; ++i) {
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
    EXPECT_FALSE(again);
}

}  // namespace
