// SIGHUP, SIGINT and SIGTERM reach the UI thread as a Quit event: each handler writes one byte
// to a local socket, and a thread waiting on its other end posts the event. Should the UI thread
// not finish within the watcher's delay, the process ends with status 1.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "qw/background_threads.hpp"

namespace qw {

using namespace std::chrono_literals;

namespace {

// The handlers' end of the socket; -1 while none is registered. Lock-free, so a handler may
// read it.
std::atomic<int> g_signal_socket{-1};

constexpr std::array<int, 3> quit_signals = {SIGHUP, SIGINT, SIGTERM};

extern "C" void on_quit_signal(int) {
    const int saved = errno;
    const int socket = g_signal_socket.load(std::memory_order_relaxed);
    if (socket >= 0) {
        const char byte = 1;
        // Never blocks: a full socket already holds a byte for the watcher.
        const ssize_t sent = ::send(socket, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)sent;
    }
    errno = saved;
}

}  // namespace

std::optional<int> register_quit_signals() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
    const int flags = ::fcntl(ends[1], F_GETFL);
    if (flags < 0 || ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    g_signal_socket.store(ends[1]);

    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    std::array<struct sigaction, quit_signals.size()> before{};
    for (std::size_t i = 0; i < quit_signals.size(); ++i) {
        if (::sigaction(quit_signals[i], &action, &before[i]) == 0) continue;
        // All three or none: put back the ones already taken.
        for (std::size_t j = 0; j < i; ++j) ::sigaction(quit_signals[j], &before[j], nullptr);
        g_signal_socket.store(-1);
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    return ends[0];
}

void watch_signals(int socket, const EventPost& post, std::chrono::nanoseconds delay,
                   const std::function<void(std::chrono::nanoseconds)>& sleep,
                   const std::function<void(int)>& end) {
    std::array<char, 64> bytes{};
    // A byte already there is a signal that came before this thread looked: it counts.
    bool signalled = false;
    while (::recv(socket, bytes.data(), bytes.size(), MSG_DONTWAIT) > 0) signalled = true;
    while (!signalled) {
        const ssize_t got = ::recv(socket, bytes.data(), 1, 0);
        if (got > 0) {
            signalled = true;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // the signals' socket is closed
        }
    }
    post(UserEvent{UserEvent::Quit{}});
    sleep(delay);
    end(1);
}

void start_signal_watcher(EventProxy proxy) {
    const std::optional<int> socket = register_quit_signals();
    if (!socket) return;
    start_thread("signals", [s = *socket, proxy] {
        watch_signals(
            s, post_through(proxy), 10s, [](std::chrono::nanoseconds d) { ThreadClock::real().sleep(d); },
            // No destructor may run under the UI thread, which may still be saving.
            [](int status) { ::_exit(status); });
    });
}

}  // namespace qw
