#include "qw/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

extern char** environ;

namespace qw {

std::string os_error_text(int errnum) {
    return std::generic_category().message(errnum);
}

namespace {

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd = std::exchange(o.fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct Spawned {
    pid_t pid = -1;
    Fd out;  // read ends of the capture pipes, when captured
    Fd err;
    Fd in;  // write end of the input pipe, when bytes are fed
};

// Writes to a pipe without letting a reader that went away end the program with SIGPIPE: the
// signal is blocked on this thread for the write and a pending one taken back before unblocking.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipe_only, old;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
    ssize_t wrote = ::write(fd, data, size);
    int saved = errno;
    if (wrote < 0 && saved == EPIPE) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return wrote;
}

// Feeds the whole of `bytes` to a blocking pipe, stopping when the reader goes away.
void feed_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write_without_sigpipe(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A descriptor for the child's standard streams, never one of 0, 1 and 2 itself, so that
// putting the three in place in the child never overwrites a source still to be used.
std::expected<Fd, std::string> above_standard(int fd) {
    if (fd < 0) return std::unexpected(os_error_text(errno));
    if (fd > 2) return Fd(fd);
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    ::close(fd);
    if (moved < 0) return std::unexpected(os_error_text(saved));
    return Fd(moved);
}

std::expected<Fd, std::string> open_dev_null(int flags) {
    return above_standard(::open("/dev/null", flags | O_CLOEXEC));
}

// A pipe whose two ends are both above the standard streams.
std::expected<std::pair<Fd, Fd>, std::string> make_pipe() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
    std::expected<Fd, std::string> read_end = above_standard(p[0]);
    std::expected<Fd, std::string> write_end = above_standard(p[1]);
    if (!read_end) return std::unexpected(read_end.error());
    if (!write_end) return std::unexpected(write_end.error());
    return std::pair<Fd, Fd>(std::move(*read_end), std::move(*write_end));
}

// The descriptor one of the child's output streams is taken from (none: the program's own);
// `pipe_read` receives the read end of a capture pipe.
std::expected<Fd, std::string> plan_output(const ChildStream& stream, bool may_capture,
                                           Fd& pipe_read) {
    ChildOutput how = stream.how;
    if (how == ChildOutput::Capture && !may_capture) how = ChildOutput::Discard;
    if (how == ChildOutput::AppendTo) {
        const int fd = ::open(stream.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) return above_standard(fd);
        how = ChildOutput::Discard;
    }
    switch (how) {
        case ChildOutput::Inherit:
            return Fd();
        case ChildOutput::Capture: {
            std::expected<std::pair<Fd, Fd>, std::string> pipe = make_pipe();
            if (!pipe) return std::unexpected(pipe.error());
            pipe_read = std::move(pipe->first);
            return std::move(pipe->second);
        }
        case ChildOutput::Discard:
        case ChildOutput::AppendTo:
            break;
    }
    return open_dev_null(O_WRONLY);
}

std::vector<std::string> child_environment(const ChildCommand& command) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : command.env) replaced = replaced || k == name;
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [k, v] : command.env) env.push_back(k + "=" + v);
    return env;
}

// The files the program's name may stand for, in the order the search path gives them: looked
// up before the fork, so that the child only tries them.
std::vector<std::string> program_candidates(const std::string& name) {
    if (name.find('/') != std::string::npos) return {name};
    if (name.empty()) return {};
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t colon = dirs.find(':', from);
        if (colon == std::string_view::npos) colon = dirs.size();
        const std::string_view dir = dirs.substr(from, colon - from);
        candidates.push_back(std::string(dir.empty() ? std::string_view(".") : dir) + "/" + name);
        from = colon + 1;
    }
    return candidates;
}

// Every live child by pid, with what becomes of it when the program ends. A pid stays here
// until it is reaped, so a kill from end_children never reaches a process that took its number.
struct LiveChildren {
    std::mutex mutex;
    std::unordered_map<pid_t, ChildLife> lives;
};

LiveChildren& live_children() {
    // Never destroyed: detached threads reap their children while the process ends.
    static LiveChildren* const children = new LiveChildren;
    return *children;
}

// All the child needs, made before the fork: after it only async-signal-safe calls are made.
struct ChildPlan {
    int streams[3] = {-1, -1, -1};  // what becomes 0, 1 and 2; -1 keeps the program's own
    const char* working_dir = nullptr;
    std::vector<std::string> candidates;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int report = -1;  // the write end of the pipe that carries a failure's errno
    bool tied = true;
    pid_t parent = 0;
    bool limit_files = false;
    rlimit file_size{};
};

[[noreturn]] void child_fails(const ChildPlan& plan, int errnum) {
    while (::write(plan.report, &errnum, sizeof errnum) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

void close_above_standard_except(int keep) {
    const unsigned kept = static_cast<unsigned>(keep);
    if ((kept == 3 || ::close_range(3, kept - 1, 0) == 0) && ::close_range(kept + 1, ~0U, 0) == 0)
        return;
    // A kernel without close_range.
    for (int fd = 3; fd < 65536; ++fd)
        if (fd != keep) ::close(fd);
}

// Runs in the child, every signal blocked as the parent left them.
[[noreturn]] void become_child(const ChildPlan& plan) {
    // The program's handlers must never run here, so dispositions go back first.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &plain, nullptr);
    if (plan.tied) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fails(plan, errno);
        // The program may have ended before the line above: then nothing would kill this one.
        if (::getppid() != plan.parent) ::_exit(127);
    }
    for (int target = 0; target < 3; ++target)
        if (plan.streams[target] >= 0 && ::dup2(plan.streams[target], target) < 0)
            child_fails(plan, errno);
    if (plan.working_dir != nullptr && ::chdir(plan.working_dir) != 0) child_fails(plan, errno);
    if (plan.limit_files) {
        // Ignored, the signal leaves the child to see its write fail and end in its own way.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (::setrlimit(RLIMIT_FSIZE, &plan.file_size) != 0 ||
            ::sigaction(SIGXFSZ, &ignore, nullptr) != 0)
            child_fails(plan, errno);
    }
    // Descriptors opened without O_CLOEXEC by any library must not leak into the child.
    close_above_standard_except(plan.report);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int failure = ENOENT;
    bool refused = false;
    for (const std::string& candidate : plan.candidates) {
        ::execve(candidate.c_str(), plan.argv, plan.envp);
        failure = errno;
        if (failure == EACCES) {
            refused = true;
        } else if (failure != ENOENT && failure != ENOTDIR && failure != ESTALE &&
                   failure != ENODEV && failure != ETIMEDOUT) {
            child_fails(plan, failure);
        }
    }
    child_fails(plan, refused ? EACCES : failure);
}

std::expected<Spawned, std::string> spawn(const ChildCommand& command, bool may_capture) {
    if (command.argv.empty()) return std::unexpected(os_error_text(EINVAL));

    Spawned result;
    Fd streams[3];
    switch (command.in.from) {
        case ChildInputFrom::DevNull: {
            std::expected<Fd, std::string> null = open_dev_null(O_RDONLY);
            if (!null) return std::unexpected(null.error());
            streams[0] = std::move(*null);
            break;
        }
        case ChildInputFrom::Descriptor: {
            if (command.in.fd < 0) return std::unexpected(os_error_text(EBADF));
            // A copy of the caller's descriptor, which the caller keeps.
            std::expected<Fd, std::string> copy =
                above_standard(::fcntl(command.in.fd, F_DUPFD_CLOEXEC, 3));
            if (!copy) return std::unexpected(copy.error());
            streams[0] = std::move(*copy);
            break;
        }
        case ChildInputFrom::Bytes: {
            std::expected<std::pair<Fd, Fd>, std::string> pipe = make_pipe();
            if (!pipe) return std::unexpected(pipe.error());
            streams[0] = std::move(pipe->first);
            result.in = std::move(pipe->second);
            break;
        }
    }
    for (int target = 1; target < 3; ++target) {
        std::expected<Fd, std::string> planned =
            plan_output(target == 1 ? command.out : command.err, may_capture,
                        target == 1 ? result.out : result.err);
        if (!planned) return std::unexpected(planned.error());
        streams[target] = std::move(*planned);
    }
    std::expected<std::pair<Fd, Fd>, std::string> report = make_pipe();
    if (!report) return std::unexpected(report.error());

    std::vector<char*> argv;
    for (const auto& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment(command);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    ChildPlan plan;
    for (int target = 0; target < 3; ++target) plan.streams[target] = streams[target].fd;
    if (!command.working_dir.empty()) plan.working_dir = command.working_dir.c_str();
    plan.candidates = program_candidates(command.argv[0]);
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.report = report->second.fd;
    plan.tied = command.life != ChildLife::OutlivesProgram;
    plan.parent = ::getpid();
    if (command.file_size_limit) {
        plan.limit_files = true;
        plan.file_size.rlim_cur = plan.file_size.rlim_max = static_cast<rlim_t>(
            std::min<std::uint64_t>(*command.file_size_limit, RLIM_INFINITY - 1));
    }

    // Blocked across the fork, so no signal reaches the program's handlers in the child before
    // it resets them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = ::fork();
    if (pid == 0) become_child(plan);
    const int fork_errno = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) return std::unexpected(os_error_text(fork_errno));

    report->second.reset();
    int child_errno = 0;
    ssize_t got = 0;
    do {
        got = ::read(report->first.fd, &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(os_error_text(child_errno));
    }
    {
        LiveChildren& children = live_children();
        std::lock_guard lock(children.mutex);
        children.lives[pid] = command.life;
    }
    result.pid = pid;
    return result;
}

void fill_status(ChildResult& r, int status) {
    if (WIFEXITED(status)) {
        r.exited = true;
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.term_signal = WTERMSIG(status);
    }
}

// Reaps the child when it has ended: true with its status then, false while it runs. The pid
// leaves the live children in the same step.
std::expected<bool, int> reap_if_ended(pid_t pid, int& status) {
    LiveChildren& children = live_children();
    std::lock_guard lock(children.mutex);
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == 0) return false;
        if (got == pid) {
            children.lives.erase(pid);
            return true;
        }
        if (errno != EINTR) {
            children.lives.erase(pid);
            return std::unexpected(errno);
        }
    }
}

int wait_blocking(pid_t pid) {
    // Waits without reaping, so the pid stays this child's until it leaves the live children.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) break;
    }
    int status = 0;
    (void)reap_if_ended(pid, status);
    return status;
}

using Clock = std::chrono::steady_clock;

enum class Drained : unsigned char { Closed, Deadline, Limit };

// Feeds the input pipe and reads both capture pipes until the pipes close, the deadline passes
// or the captured bytes pass the limit.
Drained drain(Spawned& s, ChildResult& r, std::optional<Clock::time_point> deadline,
              const std::string& input, std::optional<std::size_t> limit) {
    char buf[8192];
    std::size_t fed = 0;
    if (s.in.fd >= 0) {
        int flags = ::fcntl(s.in.fd, F_GETFL);
        if (flags >= 0) ::fcntl(s.in.fd, F_SETFL, flags | O_NONBLOCK);
        if (input.empty()) s.in.reset();
    }
    while (s.out.fd >= 0 || s.err.fd >= 0 || s.in.fd >= 0) {
        pollfd fds[3];
        int n = 0;
        Fd* which[3];
        std::string* into[3];
        if (s.in.fd >= 0) {
            fds[n] = {s.in.fd, POLLOUT, 0};
            which[n] = &s.in;
            into[n++] = nullptr;
        }
        if (s.out.fd >= 0) {
            fds[n] = {s.out.fd, POLLIN, 0};
            which[n] = &s.out;
            into[n++] = &r.out;
        }
        if (s.err.fd >= 0) {
            fds[n] = {s.err.fd, POLLIN, 0};
            which[n] = &s.err;
            into[n++] = &r.err;
        }
        int wait_ms = -1;
        if (deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return Drained::Deadline;
            wait_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        int rc = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return Drained::Closed;
        }
        if (rc == 0) continue;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (into[i] == nullptr) {
                ssize_t put =
                    write_without_sigpipe(fds[i].fd, input.data() + fed, input.size() - fed);
                if (put > 0) fed += static_cast<std::size_t>(put);
                if (fed == input.size() || (put < 0 && errno != EINTR && errno != EAGAIN))
                    which[i]->reset();  // all given, or the child stopped reading
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                into[i]->append(buf, static_cast<std::size_t>(got));
                if (limit && r.out.size() + r.err.size() > *limit) {
                    std::size_t over = r.out.size() + r.err.size() - *limit;
                    into[i]->resize(into[i]->size() - over);
                    return Drained::Limit;
                }
            } else if (got == 0 || errno != EINTR) {
                which[i]->reset();
            }
        }
    }
    return Drained::Closed;
}

}  // namespace

std::expected<ChildResult, std::string> run_child(const ChildCommand& command) {
    auto spawned = spawn(command, true);
    if (!spawned) return std::unexpected(spawned.error());
    Spawned& s = *spawned;
    ChildResult r;
    std::optional<Clock::time_point> deadline;
    if (command.timeout) deadline = Clock::now() + *command.timeout;

    Drained how = drain(s, r, deadline, command.in.bytes, command.capture_limit);
    s.in.reset();
    if (how == Drained::Limit) {
        ::kill(s.pid, SIGKILL);
        r.cut = true;
        fill_status(r, wait_blocking(s.pid));
        return r;
    }
    bool in_time = how == Drained::Closed;
    if (in_time && deadline) {
        // The pipes closed; give the child what is left of its time to exit.
        int status = 0;
        for (;;) {
            pid_t got = ::waitpid(s.pid, &status, WNOHANG);
            if (got == s.pid) {
                fill_status(r, status);
                return r;
            }
            if (got < 0 && errno != EINTR) return r;
            if (Clock::now() >= *deadline) {
                in_time = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (!in_time) {
        ::kill(s.pid, SIGKILL);
        r.timed_out = true;
    }
    fill_status(r, wait_blocking(s.pid));
    return r;
}

std::expected<pid_t, std::string> spawn_child(const ChildCommand& command) {
    auto spawned = spawn(command, false);
    if (!spawned) return std::unexpected(spawned.error());
    if (spawned->in.fd >= 0) {
        // Nobody reads the child's output here, so its input is fed from a thread of its own.
        try {
            std::thread([fd = std::move(spawned->in), bytes = command.in.bytes] {
                feed_all(fd.fd, bytes);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the child sees its input end at once.
        }
    }
    return spawned->pid;
}

namespace {

// The one thread that starts and reaps the children nobody waits for. It lives as long as the
// program, so a child it starts is not killed when a short-lived caller's thread ends.
struct Starter {
    struct Request {
        const ChildCommand* command = nullptr;
        std::optional<std::expected<pid_t, std::string>> answer;
    };
    std::mutex mutex;
    std::condition_variable asked;
    std::condition_variable answered;
    std::deque<Request*> requests;
    pid_t running_in = 0;  // the process whose thread it is: a forked copy has none
};

Starter& starter() {
    // Never destroyed: its thread is never joined.
    static Starter* const s = new Starter;
    return *s;
}

void run_starter(Starter& s) {
    std::vector<pid_t> started;  // this thread's alone
    std::unique_lock lock(s.mutex);
    for (;;) {
        // Looks for ended children a few times a second while there are any.
        if (started.empty())
            s.asked.wait(lock, [&] { return !s.requests.empty(); });
        else
            s.asked.wait_for(lock, std::chrono::milliseconds(50),
                             [&] { return !s.requests.empty(); });
        while (!s.requests.empty()) {
            Starter::Request* request = s.requests.front();
            s.requests.pop_front();
            lock.unlock();
            std::expected<pid_t, std::string> pid = spawn_child(*request->command);
            if (pid) started.push_back(*pid);
            lock.lock();
            request->answer = std::move(pid);
            s.answered.notify_all();
        }
        lock.unlock();
        std::erase_if(started, [](pid_t pid) {
            int status = 0;
            const std::expected<bool, int> ended = reap_if_ended(pid, status);
            return !ended || *ended;
        });
        lock.lock();
    }
}

}  // namespace

std::expected<pid_t, std::string> start_child(const ChildCommand& command) {
    Starter& s = starter();
    std::unique_lock lock(s.mutex);
    if (s.running_in != ::getpid()) {
        try {
            std::thread([&s] { run_starter(s); }).detach();
            s.running_in = ::getpid();
        } catch (const std::system_error&) {
            // No thread to spare: started from here, the child stays a zombie once it ends.
            lock.unlock();
            return spawn_child(command);
        }
    }
    Starter::Request request{&command, std::nullopt};
    s.requests.push_back(&request);
    s.asked.notify_one();
    s.answered.wait(lock, [&] { return request.answer.has_value(); });
    return std::move(*request.answer);
}

ChildResult wait_child(pid_t pid) {
    ChildResult r;
    fill_status(r, wait_blocking(pid));
    return r;
}

std::expected<std::optional<ChildResult>, std::string> poll_child(pid_t pid) {
    int status = 0;
    const std::expected<bool, int> ended = reap_if_ended(pid, status);
    if (!ended) return std::unexpected(os_error_text(ended.error()));
    if (!*ended) return std::optional<ChildResult>();
    ChildResult r;
    fill_status(r, status);
    return std::optional<ChildResult>(std::move(r));
}

void end_children(std::chrono::milliseconds grace) {
    LiveChildren& children = live_children();
    const Clock::time_point deadline = Clock::now() + grace;
    for (;;) {
        {
            std::lock_guard lock(children.mutex);
            bool finishing = false;
            for (const auto& [pid, life] : children.lives)
                finishing = finishing || life == ChildLife::FinishesBeforeQuit;
            if (!finishing || Clock::now() >= deadline) {
                for (const auto& [pid, life] : children.lives)
                    if (life != ChildLife::OutlivesProgram) ::kill(pid, SIGKILL);
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace qw
