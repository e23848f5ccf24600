/*
 * Does the program's slow or repeated work away from the window and tells the window of results by
 * posting user events. The new-version watch, the update check, the thank-you fetch and the usage
 * sender reach clock, settings and sending only through a struct of services, which a matching
 * function fills with the real ones. What the update check must remember between passes sits in
 * one state object owned by its loop, and a wish to check now reaches it through a shared flag.
 * The update check and the thank-you fetch ask for the channel anew on each pass.
 */
#include "qw/background_threads.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "qw/analytics/background_services.hpp"
#include "qw/analytics/updates_setting.hpp"
#include "qw/edit/utilities.hpp"
#include "qw/fault.hpp"
#include "qw/letters/letters_loop.hpp"
#include "qw/update/thanks.hpp"

namespace qw {

using namespace std::chrono_literals;

namespace {

// Used by the look-up at start and the usage sender; the watch and the update check are handed
// their version by the caller instead.
constexpr std::string_view running_version = "1.29.1";

// With no arguments this makes a Nothing event, which has no text of its own: whatever there is to
// show must be stored through set_status before it is posted.
UserEvent status_event(UserEvent::UpdateStatus::Kind kind = UserEvent::UpdateStatus::Kind::Nothing,
                       std::string text = {}) {
    return UserEvent{UserEvent::UpdateStatus{kind, std::move(text)}};
}

// An hour for Beta, six hours otherwise. The caller compares with less-than, so a check exactly
// that old is due again.
std::chrono::seconds recent_limit(UpdateChannel channel) {
    return channel == UpdateChannel::Beta ? 3600s : 21600s;
}

}  // namespace

// The steady clock can't jump when the computer's date is changed, so the age of the last check
// stays true.
ThreadClock ThreadClock::real() {
    return ThreadClock{[] { return std::chrono::steady_clock::now(); },
                       [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }};
}

// The proxy is captured by copy, so the function returned can outlive the caller's proxy and move
// to another thread.
EventPost post_through(EventProxy proxy) {
    return [proxy](UserEvent event) { return proxy.post(std::move(event)); };
}

// No channel means that update checks and thank-you fetches are skipped for that pass.
std::optional<UpdateChannel> read_update_channel() {
    return channel_of_setting(read_setting_or_on());
}

// ---- The new-version watch ----

VersionWatchServices real_version_watch_services() {
    return VersionWatchServices{settle_updates_setting, latest_version_text, ThreadClock::real()};
}

// One round: settle against the latest version if one could be had, else wait a quarter of an hour
// and settle without one. True ends the watch; a failed fetch costs only the wait.
bool version_watch_pass(std::string_view version, const VersionWatchServices& services) {
    if (const std::optional<std::string> latest = services.latest(30))
        if (services.settle(version, std::string_view(*latest))) return true;
    services.clock.sleep(900s);
    return services.settle(version, std::nullopt);
}

// Settling without a latest version comes first, so a watch with nothing left to do ends before it
// fetches anything.
void watch_latest_version(std::string version, const VersionWatchServices& services) {
    if (services.settle(version, std::nullopt)) return;
    while (!version_watch_pass(version, services)) {
    }
}

// The view is copied into a string before the thread starts, since the caller's text may be gone
// by the time the thread reads it.
void spawn_version_watch(std::string_view version) {
    (void)start_named_thread("channel", [v = std::string(version)] {
        watch_latest_version(v, real_version_watch_services());
    });
}

// ---- The update check ----

void report_update_failure(std::string_view error, UpdateFailure why) {
    // A list that came and failed its check, or a package that came wrong, is worth a line in
    // every build; a site that can't be reached only when testing against one's own.
    if (why == UpdateFailure::Unreachable && std::getenv("QW_UPDATE_URL") == nullptr) return;
    // The length is passed along because a string_view need not end in NUL.
    std::fprintf(stderr, "update: %.*s\n", static_cast<int>(error.size()), error.data());
}

UpdateCheckServices real_update_check_services(EventProxy proxy) {
    UpdateCheckServices s;
    s.channel = read_update_channel;
    s.status = update_status;
    s.set_status = set_update_status;
    s.check = check_and_fetch_update;
    s.running_is_newer = running_is_newer;
    s.report_failure = report_update_failure;
    s.post = post_through(proxy);
    s.check_now = &check_now_flag();
    s.clock = ThreadClock::real();
    return s;
}

// Sets the version to compare against. An update already waiting counts as the current one when it
// is newer: running 1.29.1 with 1.30.0 ready starts at 1.30.0, so 1.30.0 is not looked for again.
// If the running version can't be parsed, any waiting version that can be is taken.
UpdateCheckState start_update_check(std::string_view running, const UpdateStatus& status) {
    UpdateCheckState state;
    state.version = std::string(running);
    state.parsed = parse_semantic_version(running);
    if (const UpdateStatus::Ready* ready = status.get<UpdateStatus::Ready>())
        if (std::optional<SemanticVersion> waiting = parse_semantic_version(ready->version);
            waiting && (!state.parsed || compare_update_order(*waiting, *state.parsed) > 0)) {
            state.version = ready->version;
            state.parsed = std::move(waiting);
        }
    return state;
}

// Sleeps up to the given number of seconds in one-second steps, so a request is noticed within
// about a second. The flag is only looked at here; update_check_pass clears it.
void wait_for_check_request(const UpdateCheckServices& services, int passes) {
    for (int i = 0; i < passes; ++i) {
        if (services.check_now->load()) return;
        services.clock.sleep(1s);
    }
}

// Cuts toward zero, so 0.429 gives 42. Casting NaN or a value out of range to an integer is
// undefined in C++, hence the tests before the cast.
std::int32_t whole_percentage(float fraction) {
    const float percent = fraction * 100.0f;
    if (std::isnan(percent)) return 0;
    // As a float this limit rounds up to 2147483648, the first value that no longer fits, so the
    // comparison must include equality.
    if (percent >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (percent <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(percent);
}

// Makes the callback that turns download progress into status and events. It passes a report on
// only when the whole percentage changes, so many small steps between 42.0 and 42.9 wake the
// window once.
CheckProgress report_check_progress(const UpdateCheckServices& services) {
    struct Last {
        std::mutex mutex;
        // Below any real percentage, so the first report at 0 gets through.
        std::int32_t percent = -1;
    };
    // Shared, because copies of the callback must agree on the last percentage; the mutex also
    // keeps status and event of one report together.
    auto last = std::make_shared<Last>();
    return [last, set_status = services.set_status, post = services.post](std::string_view version,
                                                                          float fraction) {
        std::lock_guard lock(last->mutex);
        const std::int32_t percent = whole_percentage(fraction);
        if (percent == last->percent) return;
        last->percent = percent;
        set_status(UpdateStatus{UpdateStatus::Getting{std::string(version), fraction}});
        post(status_event());
    };
}

// One round of the check: decide whether it is due, mark it as begun, run it, then store a status
// and post an event for the outcome. The status is set before each event, so a window that wakes
// finds the new one.
void update_check_pass(UpdateCheckState& state, const UpdateCheckServices& services) {
    const std::optional<UpdateChannel> channel = services.channel();
    // Reading and clearing in one step means a request made after this point is kept for the next
    // pass.
    const bool asked = services.check_now->exchange(false);
    const SteadyClockTime now = services.clock.now();
    // A request overrides the waiting time, and so does a changed channel: a stable check two
    // hours ago doesn't hold back a first Beta check.
    const bool recent = !asked && channel && state.last_check_at && state.last_channel == channel &&
                        now - *state.last_check_at < recent_limit(*channel);
    const bool ready = services.status().is<UpdateStatus::Ready>();
    if (!channel || recent || ready) {
        // Nothing is fetched again when an update is ready, but the writer who asked still gets a
        // reply.
        if (asked && ready) services.post(status_event());
        return;
    }

    const bool beta = *channel == UpdateChannel::Beta;
    // Kept before Looking overwrites it, so that a busy round can put back what was shown.
    const UpdateStatus before = services.status();
    const std::optional<SteadyClockTime> last_check_at = state.last_check_at;
    const std::optional<UpdateChannel> last_channel = state.last_channel;
    // Marked before the outcome is known, so a failed check also waits out the full limit unless
    // the writer asks.
    state.last_check_at = now;
    state.last_channel = channel;
    services.set_status(UpdateStatus{UpdateStatus::Looking{}});
    services.post(status_event());
    const CheckOutcome outcome =
        services.check(state.version, beta, report_check_progress(services));
    switch (outcome.kind) {
        case CheckOutcome::Kind::None: {
            const std::optional<SemanticVersion> listed =
                outcome.list_version ? parse_semantic_version(*outcome.list_version) : std::nullopt;
            // The list offered no package. Running ahead of the list is tested first; then, with
            // 1.29.1 here and 1.30.0 listed, the listed version is shown too; otherwise, or when a
            // version can't be parsed, plain up to date.
            if (outcome.list_version &&
                services.running_is_newer(beta, state.version, *outcome.list_version))
                services.set_status(UpdateStatus{UpdateStatus::BetaNewer{state.version}});
            else if (listed && state.parsed && compare_update_order(*listed, *state.parsed) > 0)
                // Newer, but with no package for this computer.
                services.set_status(
                    UpdateStatus{UpdateStatus::UpToDate{state.version, *outcome.list_version}});
            else
                services.set_status(UpdateStatus{UpdateStatus::UpToDate{state.version}});
            services.post(status_event());
            break;
        }
        case CheckOutcome::Kind::Busy:
            // The download at start holds the road: this round counts as not done.
            state.last_check_at = last_check_at;
            state.last_channel = last_channel;
            services.set_status(before);
            // The writer who asked hears of it now, not when the download ends.
            if (asked && outcome.list_version)
                services.post(status_event(
                    UserEvent::UpdateStatus::Kind::Text,
                    fmt::format("Quenwick {} is being fetched already", *outcome.list_version)));
            else
                services.post(status_event());
            break;
        case CheckOutcome::Kind::Ready:
            // Text and parsed form change together or not at all, so later comparisons never mix
            // two versions.
            if (std::optional<SemanticVersion> v = parse_semantic_version(outcome.text)) {
                state.version = outcome.text;
                state.parsed = std::move(v);
            }
            services.set_status(UpdateStatus{UpdateStatus::Ready{outcome.text}});
            services.post(status_event(UserEvent::UpdateStatus::Kind::Ready, outcome.text));
            break;
        case CheckOutcome::Kind::Message:
            services.set_status(UpdateStatus{UpdateStatus::Message{outcome.text}});
            services.post(status_event(UserEvent::UpdateStatus::Kind::Text, outcome.text));
            break;
        case CheckOutcome::Kind::Failed:
            services.report_failure(outcome.text, outcome.failure);
            services.set_status(UpdateStatus{
                UpdateStatus::Offline{outcome.failure, outcome.list_version.value_or("")}});
            services.post(status_event());
            break;
    }
}

// Waits about twenty seconds after the start, then a minute between passes; a request cuts either
// wait short. Most passes end early in update_check_pass, which alone decides whether a check is
// due.
void check_for_updates(UpdateCheckState state, const UpdateCheckServices& services) {
    wait_for_check_request(services, 20);
    while (true) {
        update_check_pass(state, services);
        wait_for_check_request(services, 60);
    }
}

// The starting state is worked out on the calling thread, from the update status as it stands now.
void spawn_update_check(std::string_view version, EventProxy proxy) {
    (void)start_named_thread("updates",
                             [state = start_update_check(version, update_status()), proxy] {
                                 check_for_updates(state, real_update_check_services(proxy));
                             });
}

// ---- The look-up at start, the thank-you fetches and the usage sender ----

void look_up_update_at_start(UpdateChannel channel, EventProxy proxy) {
    std::optional<StartupOffer> offer =
        find_update_at_start(running_version, channel == UpdateChannel::Beta, 2);
    if (!offer) return;
    // Copied out first, since the offer itself is moved into the same event.
    std::string version = offer->version;
    proxy.post(UserEvent{UserEvent::UpdateFound{std::move(version), std::move(*offer)}});
}

ThanksServices real_thanks_services(EventProxy proxy) {
    return ThanksServices{read_update_channel, copy_id,
                          fetch_thanks,        store_letters_text,
                          post_through(proxy), ThreadClock::real()};
}

// The window hears of a letter only when storing it reports true. The four-hour sleep follows in
// every case, so a failed fetch is not retried sooner.
void thank_you_pass(const ThanksServices& services) {
    if (services.channel()) {
        const std::string id = services.copy_id();
        if (const std::optional<std::string> text = services.fetch(id, 30))
            if (services.store(*text)) services.post(UserEvent{UserEvent::LettersChanged{}});
    }
    services.clock.sleep(14400s);
}

// Never returns, so it needs a thread to itself.
void fetch_thank_you_letter(EventProxy proxy) {
    const ThanksServices services = real_thanks_services(proxy);
    while (true) thank_you_pass(services);
}

void fetch_thank_you_after_update() {
    if (const std::optional<std::string> text = fetch_thanks(copy_id(), 30))
        (void)store_letters_text(*text);
}

UsageServices real_usage_services() {
    return UsageServices{record_opened, send_outbox, refresh_flags_background, ThreadClock::real()};
}

// Records the opening once, even with zero passes, then sends the outbox about once a minute.
void run_usage_statistics(const UsageServices& services, std::uint64_t passes) {
    services.record_opened(running_version);
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        services.send_outbox();
        // Pass 0 is left out, so the first refresh comes at pass 15, about a quarter of an hour
        // in.
        if (pass > 0 && pass % 15 == 0) services.refresh_flags();
        services.clock.sleep(60s);
    }
}

// ---- The letters loop ----

void start_letters_loop(std::optional<std::uint64_t> period, WakeReceiver receiver,
                        EventProxy proxy) {
    start_thread("letters", [period, receiver, proxy] {
        // Captures of a lambda are const, so the waiting is done on a copy of its own. The loop
        // runs inside this scope, which keeps the reference to it valid.
        WakeReceiver wakes = receiver;
        run_letters_loop(
            period, [&wakes](std::uint64_t millis) { return wakes.wait_for(millis); },
            [proxy] { proxy.post(UserEvent{UserEvent::LettersChanged{}}); });
    });
}

// ---- The lock's identity answer ----

std::optional<std::uint8_t> fake_identity_answer() {
    const char* value = std::getenv("QW_LOCK_FAKE");
    if (value == nullptr) return std::nullopt;
    // Compared byte for byte: a value that is not valid text equals none of the three.
    const std::string_view v(value);
    if (v == "yes") return 0;
    if (v == "no") return 1;
    if (v == "cancel") return 2;
    return std::nullopt;
}

void answer_identity_check_later(const EventPost& post, std::uint8_t answer,
                                 const ThreadClock& clock) {
    clock.sleep(1s + 200'000'000ns);
    post(UserEvent{UserEvent::UnlockAnswer{answer}});
}

// Posts the answer as an event instead of returning it. Without one of the three known values,
// answer 2, the same as for "cancel", goes out at once, so the request is not left hanging.
void check_identity_for_unlock(const EventProxy& proxy) {
    const std::optional<std::uint8_t> answer = fake_identity_answer();
    if (!answer) {
        proxy.post(UserEvent{UserEvent::UnlockAnswer{2}});
        return;
    }
    start_thread("identity", [proxy, a = *answer] {
        answer_identity_check_later(post_through(proxy), a, ThreadClock::real());
    });
}

}  // namespace qw
