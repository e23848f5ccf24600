// The session's counters: screens, features and wheel page turns, kept in memory and recorded
// as a handful of summary events.
#include "qw/analytics/session.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <optional>

#include "qw/analytics/events.hpp"
#include "qw/analytics/scroll_count.hpp"
#include "qw/analytics/usage_switch.hpp"
#include "qw/edit/clock.hpp"

namespace qw {

namespace {

struct SessionCounts {
    // Set when the first thing is counted, not when the program starts; usage_session_due measures
    // from here.
    std::chrono::steady_clock::time_point start;
    // The screen noted last, empty until the first note; it keeps note_screen from counting one
    // visit twice.
    std::optional<std::string> screen;
    std::map<std::string, std::uint64_t, std::less<>> visits;
    std::map<std::string, std::uint64_t, std::less<>> features;
    std::uint64_t scrolls = 0;
};

struct SessionState {
    std::mutex mutex;
    // Empty from record_session until something is counted again, which starts a new session.
    std::optional<SessionCounts> counts;
};

// Never destroyed: the usage thread may outlive main's statics.
SessionState& state() {
    static auto* s = new SessionState;
    return *s;
}

// The caller must hold the state's mutex, and go on holding it while it uses the reference.
SessionCounts& counts_in(SessionState& s) {
    if (!s.counts) s.counts = SessionCounts{.start = monotonic_now()};
    return *s.counts;
}

void add_one(std::map<std::string, std::uint64_t, std::less<>>& map, std::string_view name) {
    // std::less<> lets the map compare with a string_view directly, so a string is built only for
    // a name not counted yet.
    auto at = map.find(name);
    if (at == map.end()) at = map.emplace(std::string(name), 0).first;
    ++at->second;
}

}  // namespace

// Counts arrivals. A first call with "desk" and "menu" counts both; a following "menu" and "menu"
// counts nothing. `before` is counted only when it isn't the screen noted last: at the start of a
// session, or when the screen changed without a note.
void note_screen(std::string_view before, std::string_view after) {
    if (!usage_recording()) return;
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    SessionCounts& c = counts_in(s);
    if (c.screen != before) add_one(c.visits, before);
    if (after != before) add_one(c.visits, after);
    if (c.screen != after) c.screen = std::string(after);
}

void count_feature(std::string_view feature) {
    if (feature.empty() || !usage_recording()) return;
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    add_one(counts_in(s).features, feature);
}

void count_feature_use(const Command& command) {
    count_feature(command.name());
}

void count_tour_tick(std::string_view id) {
    // count_feature asks this too; asking first saves building the name when nothing is recorded.
    if (!usage_recording()) return;
    count_feature(fmt::format("tour {}", id));
}

// Each call counts as one, however many steps it reports.
void count_scroll(std::int64_t /*steps*/) {
    if (!usage_recording()) return;
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    ++counts_in(s).scrolls;
}

bool usage_session_due(std::chrono::nanoseconds after) {
    SessionState& s = state();
    std::lock_guard guard(s.mutex);
    // With no session begun nothing is due, however long the program has run.
    return s.counts && monotonic_now() - s.counts->start >= after;
}

// Takes the counts out under the mutex and records them after letting it go, so other threads can
// count meanwhile; what they count belongs to the next session.
void record_session(std::string_view version) {
    if (!usage_recording()) return;
    std::optional<SessionCounts> taken;
    {
        SessionState& s = state();
        std::lock_guard guard(s.mutex);
        taken = std::move(s.counts);
        // Moving from an optional leaves it holding a moved-from value, so without the reset the
        // next count would go on in the old session with its old start.
        s.counts.reset();
    }
    if (!taken || (taken->scrolls == 0 && taken->visits.empty() && taken->features.empty()))
        return;
    record_event("session", version, {{"scrolls", fmt::format("{}", taken->scrolls)}},
                 RawProperty{"$set", person_properties()});
    for (const auto& [screen, count] : taken->visits)
        record_event("screen", version, {{"screen", screen}, {"visits", fmt::format("{}", count)}});
    for (const auto& [feature, count] : taken->features)
        record_event("feature used", version,
                     {{"feature", feature}, {"times", fmt::format("{}", count)}});
}

void record_printed_page(PrintedPageEvent event) {
    // Either way of turning is enough: 0 turns and 3 wheel turns give "yes".
    const bool turned = event.turns + event.wheel_turns != 0;
    record_event("printed page", event.version,
                 {{"via", event.via},
                  {"several_pages", event.pages > 2 ? "yes" : "no"},
                  {"turns", fmt::format("{}", event.turns)},
                  {"wheel_turns", fmt::format("{}", event.wheel_turns)},
                  {"turned", turned ? "yes" : "no"},
                  {"stuck_keys", fmt::format("{}", event.stuck_keys)},
                  {"left_by", event.left_by}});
}

}  // namespace qw
