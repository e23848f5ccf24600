#include "qw/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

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

// Sets up one of the child's output streams. `keep` receives a descriptor the parent must hold
// open until the spawn (an append file), `pipe_read` the read end of a capture pipe.
std::optional<std::string> plan_output(posix_spawn_file_actions_t* fa, int target,
                                       const ChildStream& stream, bool may_capture, Fd& keep,
                                       Fd& pipe_read) {
    ChildOutput how = stream.how;
    if (how == ChildOutput::Capture && !may_capture) how = ChildOutput::Discard;
    if (how == ChildOutput::AppendTo) {
        int fd = ::open(stream.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            how = ChildOutput::Discard;
        } else {
            keep = Fd(fd);
            posix_spawn_file_actions_adddup2(fa, fd, target);
            return std::nullopt;
        }
    }
    switch (how) {
        case ChildOutput::Inherit:
            return std::nullopt;
        case ChildOutput::Discard:
            posix_spawn_file_actions_addopen(fa, target, "/dev/null", O_WRONLY, 0);
            return std::nullopt;
        case ChildOutput::Capture: {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) != 0) return os_error_text(errno);
            pipe_read = Fd(p[0]);
            keep = Fd(p[1]);
            posix_spawn_file_actions_adddup2(fa, p[1], target);
            return std::nullopt;
        }
        case ChildOutput::AppendTo:
            break;
    }
    return std::nullopt;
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

std::expected<Spawned, std::string> spawn(const ChildCommand& command, bool may_capture) {
    if (command.argv.empty()) return std::unexpected(os_error_text(EINVAL));

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    struct Cleanup {
        posix_spawn_file_actions_t* fa;
        posix_spawnattr_t* attr;
        ~Cleanup() {
            posix_spawn_file_actions_destroy(fa);
            posix_spawnattr_destroy(attr);
        }
    } cleanup{&fa, &attr};

    Spawned result;
    Fd in_read;
    switch (command.in.from) {
        case ChildInputFrom::DevNull:
            posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
            break;
        case ChildInputFrom::Descriptor:
            if (command.in.fd < 0) return std::unexpected(os_error_text(EBADF));
            posix_spawn_file_actions_adddup2(&fa, command.in.fd, 0);
            break;
        case ChildInputFrom::Bytes: {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
            in_read = Fd(p[0]);
            result.in = Fd(p[1]);
            posix_spawn_file_actions_adddup2(&fa, p[0], 0);
            break;
        }
    }
    Fd out_keep, err_keep;
    if (auto e = plan_output(&fa, 1, command.out, may_capture, out_keep, result.out))
        return std::unexpected(*e);
    if (auto e = plan_output(&fa, 2, command.err, may_capture, err_keep, result.err))
        return std::unexpected(*e);
    if (!command.working_dir.empty())
        posix_spawn_file_actions_addchdir_np(&fa, command.working_dir.c_str());
    // Descriptors opened without O_CLOEXEC by any library must not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);

    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const auto& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment(command);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int rc = posix_spawnp(&result.pid, argv[0], &fa, &attr, argv.data(), envp.data());
    if (rc != 0) return std::unexpected(os_error_text(rc));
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

int wait_blocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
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
                ssize_t put = write_without_sigpipe(fds[i].fd, input.data() + fed, input.size() - fed);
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

std::expected<pid_t, std::string> start_child(const ChildCommand& command) {
    auto pid = spawn_child(command);
    if (!pid) return pid;
    // Reaped by its own pid so that no other child's status is taken from its waiter.
    try {
        std::thread([p = *pid] { wait_blocking(p); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie rather than blocking the caller.
    }
    return pid;
}

ChildResult wait_child(pid_t pid) {
    ChildResult r;
    fill_status(r, wait_blocking(pid));
    return r;
}

std::expected<std::optional<ChildResult>, std::string> poll_child(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == 0) return std::optional<ChildResult>();
        if (got == pid) {
            ChildResult r;
            fill_status(r, status);
            return std::optional<ChildResult>(std::move(r));
        }
        if (errno != EINTR) return std::unexpected(os_error_text(errno));
    }
}

}  // namespace qw
