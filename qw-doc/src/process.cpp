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
};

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

    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    Spawned result;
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

// Reads both capture pipes until they close or the deadline passes; false on the deadline.
bool drain(Spawned& s, ChildResult& r, std::optional<Clock::time_point> deadline) {
    char buf[8192];
    while (s.out.fd >= 0 || s.err.fd >= 0) {
        pollfd fds[2];
        int n = 0;
        Fd* which[2];
        std::string* into[2];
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
            if (left.count() <= 0) return false;
            wait_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        int rc = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return true;
        }
        if (rc == 0) continue;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                into[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                which[i]->reset();
            }
        }
    }
    return true;
}

}  // namespace

std::expected<ChildResult, std::string> run_child(const ChildCommand& command) {
    auto spawned = spawn(command, true);
    if (!spawned) return std::unexpected(spawned.error());
    Spawned& s = *spawned;
    ChildResult r;
    std::optional<Clock::time_point> deadline;
    if (command.timeout) deadline = Clock::now() + *command.timeout;

    bool in_time = drain(s, r, deadline);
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

}  // namespace qw
