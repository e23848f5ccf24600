#pragma once
// What background threads hand the UI thread: a UserEvent posted through an event-loop proxy,
// and the wake channel that tells the letters loop to look at once.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "qw/update/update_services.hpp"

namespace qw {

struct UserEvent {
    struct UpdateStatus {
        enum class Kind : std::uint8_t { Nothing, Text, Ready };
        Kind kind = Kind::Nothing;
        std::string text;  // Text: the status line; Ready: the version ready to install
    };
    // The release found at start; the shell reads only its version and hands it on whole.
    struct UpdateFound {
        std::string version;
        StartupOffer release;
    };
    struct DownloadProgress {
        float fraction = 0;
    };
    struct DownloadFinished {
        bool failed = false;
        std::string version;
        std::string path_or_error;  // the installed program, or the error when failed
    };
    struct Quit {};
    struct LettersChanged {};
    struct UnlockAnswer {
        std::uint8_t answer = 2;  // 0 open, 1 didn't open, 2 still locked
    };

    using Variant = std::variant<UpdateStatus, UpdateFound, DownloadProgress, DownloadFinished,
                                 Quit, LettersChanged, UnlockAnswer>;
    Variant value;
};

// A handle any thread may post through. Posts reach the window loop while it runs; a post before
// it opens the way or after it ends is dropped (its payload freed). Copies are cheap and share
// the one guard.
struct EventProxy {
    // True when the event was queued.
    bool post(UserEvent event) const;
};

// The window loop's side of the proxy: opened with the loop's registered event type, closed
// before the loop ends (what is still queued is freed then).
void open_event_proxy(std::uint32_t event_type);
void close_event_proxy();
// The event type posts carry; 0 while closed.
std::uint32_t event_proxy_type();

// The wake channel: unbounded, carrying empty messages.
struct WakeState {
    std::mutex mutex;
    std::condition_variable signal;
    std::uint64_t pending = 0;
};

struct WakeSender {
    std::shared_ptr<WakeState> state;
    // Never fails for the caller: a message to a receiver that has gone is simply dropped.
    void send() const;
};

struct WakeReceiver {
    std::shared_ptr<WakeState> state;
    // Takes every message waiting; true when there was one.
    bool take();
    // Waits up to `millis` for a message and takes them all; true when one came.
    bool wait_for(std::uint64_t millis);
};

std::pair<WakeSender, WakeReceiver> wake_channel();

}  // namespace qw
