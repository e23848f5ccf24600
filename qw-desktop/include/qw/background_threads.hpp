#pragma once
// The shell's background threads: the new-version watch, the update check and its progress,
// the look-up at start, the thank-you fetches, the usage sender, the letters loop, the signal
// watcher, the lock's identity answer and the update download. Each body is a loop whose one
// pass is a function of a clock, a sleeper and the services it calls, all handed in, so a pass
// runs without waiting.
// No thread touches the App, the Painter or the Shell: what they share lives on the heap behind
// function statics and is never destroyed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "qw/thread_start.hpp"  // start_named_thread, start_thread
#include "qw/update/install.hpp"
#include "qw/update/semantic_version.hpp"
#include "qw/update/update_services.hpp"
#include "qw/update/update_status.hpp"
#include "qw/user_event.hpp"

namespace qw {

using SteadyClockTime = std::chrono::steady_clock::time_point;

// What a thread reads the monotonic time from and sleeps with.
struct ThreadClock {
    std::function<SteadyClockTime()> now;
    std::function<void(std::chrono::nanoseconds)> sleep;
    static ThreadClock real();
};

// How a thread posts to the UI thread; false when the event was dropped.
using EventPost = std::function<bool(UserEvent)>;
EventPost post_through(EventProxy proxy);

// The channel the "updates" setting names now; none while updates are off.
std::optional<UpdateChannel> read_update_channel();

// ---- The new-version watch ----

struct VersionWatchServices {
    std::function<bool(std::string_view, std::optional<std::string_view>)> settle;
    std::function<std::optional<std::string>(std::uint64_t)> latest;
    ThreadClock clock;
};
VersionWatchServices real_version_watch_services();
// One round: look up the newest stable version, sleep 900 s, try again to settle; true once the
// setting is settled and the watch ends.
bool version_watch_pass(std::string_view version, const VersionWatchServices& services);
void watch_latest_version(std::string version, const VersionWatchServices& services);
// Starts the watch as "channel"; left out when it cannot start.
void spawn_version_watch(std::string_view version);

// ---- The update check ----

struct UpdateCheckServices {
    std::function<std::optional<UpdateChannel>()> channel;
    std::function<UpdateStatus()> status;
    std::function<void(UpdateStatus)> set_status;
    std::function<CheckOutcome(std::string_view, bool, const CheckProgress&)> check;
    std::function<bool(bool, std::string_view, std::string_view)> running_is_newer;
    // Hears of a failed check (report_update_failure writes it out).
    std::function<void(std::string_view, UpdateFailure)> report_failure;
    EventPost post;
    std::atomic<bool>* check_now = nullptr;
    ThreadClock clock;
};
UpdateCheckServices real_update_check_services(EventProxy proxy);
// "update: {}" and a line end on standard error: always for a refused list or package, and for
// an unreachable site only when "QW_UPDATE_URL" is set.
void report_update_failure(std::string_view error, UpdateFailure why);

struct UpdateCheckState {
    std::string version;  // the version worked with
    std::optional<SemanticVersion> parsed;
    std::optional<SteadyClockTime> last_check_at;
    std::optional<UpdateChannel> last_channel;
};
// The running version, or a Ready one above it in the update order.
UpdateCheckState start_update_check(std::string_view running, const UpdateStatus& status);
// Up to `passes` one-second sleeps, ended early by the check-now flag (which stays set).
void wait_for_check_request(const UpdateCheckServices& services, int passes);
// One pass: the channel, the check-now flag, the "recent" rule, and a check when one is due.
void update_check_pass(UpdateCheckState& state, const UpdateCheckServices& services);
void check_for_updates(UpdateCheckState state, const UpdateCheckServices& services);
// Starts the check as "updates"; left out when it cannot start.
void spawn_update_check(std::string_view version, EventProxy proxy);

// The progress callback of one check: sets Getting and posts whenever the whole percentage
// differs from the last one reported by the same callback (from -1, so the first always does).
CheckProgress report_check_progress(const UpdateCheckServices& services);
// The fraction as a whole percentage toward zero: 0 for a non-number, clamped to 32 bits.
std::int32_t whole_percentage(float fraction);

// ---- The look-up at start, the thank-you fetches and the usage sender ----

void look_up_update_at_start(UpdateChannel channel, EventProxy proxy);

struct ThanksServices {
    std::function<std::optional<UpdateChannel>()> channel;
    std::function<std::string()> copy_id;
    std::function<std::optional<std::string>(std::string_view, std::uint64_t)> fetch;
    std::function<bool(std::string_view)> store;
    EventPost post;
    ThreadClock clock;
};
ThanksServices real_thanks_services(EventProxy proxy);
// One round: fetch on the stable or beta channel, announce a changed text, sleep four hours.
void thank_you_pass(const ThanksServices& services);
void fetch_thank_you_letter(EventProxy proxy);
// Once, whatever the setting: fetch and keep the text; posts nothing.
void fetch_thank_you_after_update();

struct UsageServices {
    std::function<void(std::string_view)> record_opened;
    std::function<void()> send_outbox;
    std::function<void()> refresh_flags;
    ThreadClock clock;
};
UsageServices real_usage_services();
// "opened" once, then `passes` rounds of sending (flags on passes 15, 30, …) a minute apart.
void run_usage_statistics(const UsageServices& services, std::uint64_t passes = UINT64_MAX);

// ---- The letters loop ----

void start_letters_loop(std::optional<std::uint64_t> period, WakeReceiver receiver,
                        EventProxy proxy);

// ---- The signal watcher ----

// The receiving end of the signals' socket; none when SIGHUP, SIGINT and SIGTERM could not all
// be registered (then none is).
std::optional<int> register_quit_signals();
// Drains the socket, waits for a signal's byte, posts Quit, sleeps `delay`, then `end(1)`; a
// closed socket ends it quietly.
void watch_signals(int socket, const EventPost& post, std::chrono::nanoseconds delay,
                   const std::function<void(std::chrono::nanoseconds)>& sleep,
                   const std::function<void(int)>& end);
// Registers the signals and starts the watcher (10 s, then _exit); nothing when registration
// fails.
void start_signal_watcher(EventProxy proxy);

// ---- The lock's identity answer ----

// "QW_LOCK_FAKE": exactly "yes" 0, "no" 1, "cancel" 2; anything else none.
std::optional<std::uint8_t> fake_identity_answer();
void answer_identity_check_later(const EventPost& post, std::uint8_t answer,
                                 const ThreadClock& clock);
// No answer: UnlockAnswer 2 at once; else the answer 1.2 s later from a thread.
void check_identity_for_unlock(const EventProxy& proxy);

// ---- The update download ----

struct DownloadServices {
    EventPost post;
    InstallRoad* road = nullptr;  // none: the process's own
    CurlLimits limits = package_download_limits;
    std::function<void(UpdateStatus)> set_status;
};
DownloadServices real_download_services(EventProxy proxy);
// Posts the fraction to the update screen; once the window loop has ended it is dropped.
void send_download_progress(const EventPost& post, float fraction);
// Fetches and installs the release over the program it names, the bar filling to nine tenths
// while the package arrives and to the whole once the staging folder is gone. The program's path
// when the new version stands there (and the status is then Ready with it), else why not.
std::expected<std::string, std::string> download_update(const StartupOffer& release,
                                                        const DownloadServices& services);
// The download's thread: the download, then DownloadFinished with its outcome.
void run_update_download(const StartupOffer& release, const DownloadServices& services);
void run_update_download(StartupOffer release, EventProxy proxy);

}  // namespace qw
